/*
 * Passes enabling, routines and delayed calls on to the scene, reached through the owning object.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

Scene& Component::scene() const { return *owner_->scene(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // While the scene loads or the object is inactive, only the flag changes and no activation
    // happens here.
    if (!owner_ || !owner_->activeInHierarchy() || !owner_->scene() || owner_->scene()->loading()) return;
    // A component whose OnEnable was not delivered has nothing to undo.
    if (on) owner_->scene()->activate(*this);
    else if (enabledCalled_) owner_->scene()->deactivate(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!owner_ || !owner_->scene() || !owner_->activeInHierarchy()) {
        Log::error("a routine cannot start on '" + (owner_ ? owner_->path() : std::string("?")) +
                   "': the object is not active in a scene; activate it first");
        return {};
    }
    return owner_->scene()->startRoutine(*this, std::move(routine));
}

void Component::StopAllCoroutines() {
    // Takes the owner, so it covers the object's routines, not just those this component started.
    if (owner_ && owner_->scene()) owner_->scene()->stopRoutines(*owner_);
}

void Component::Invoke(const std::string& method, float delaySeconds) {
    if (!owner_ || !owner_->scene()) return;
    owner_->scene()->invoke(*this, method, delaySeconds);
}

bool Component::callByName(const std::string& method) {
    // type_ is set by ComponentType::create; without it, the dynamic type given by typeid(*this)
    // finds the registration.
    const ComponentType* t = type_ ? type_ : ComponentRegistry::global().find(std::type_index(typeid(*this)));
    return t && t->callMethod(*this, method);
}

}  // namespace engine
