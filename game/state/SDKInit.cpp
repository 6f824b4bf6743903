/*
 * Initializes the current publisher SDK as soon as the component wakes, keeping no state.
 */
#include "game/state/SDKInit.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/PublisherSdk.h"

void SDKInit::registerType() { engine::ComponentRegistry::global().add<SDKInit>("SDKInit"); }

void SDKInit::Awake() { engine::PublisherSdk::current().initialize(); }
