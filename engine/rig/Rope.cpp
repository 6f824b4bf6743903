/*
 * Drives a RopeSim from the scene: each LateUpdate reads the two end objects, passes on settings
 * and end poses, steps the simulation and writes the resulting poses to the segment objects.
 * laidOut_ decides whether the rope continues from its last state or starts again straight between
 * its ends; enabling, a missing end and an unobserved undrawn run all clear it.
 */
#include "engine/rig/Rope.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

void Rope::registerType() {
    ComponentRegistry::global()
        .add<Rope>("Rope")
        .field("startObject", &Rope::startObject)
        .field("endObject", &Rope::endObject)
        .field("segments", &Rope::segments)
        .field("particleCount", &Rope::particleCount)
        .field("length", &Rope::length)
        .field("gravity", &Rope::gravity)
        .field("stretchingScale", &Rope::stretchingScale)
        .field("stretchCompliance", &Rope::stretchCompliance)
        .field("bendCompliance", &Rope::bendCompliance)
        .field("maxBending", &Rope::maxBending)
        .field("plasticYield", &Rope::plasticYield);
}

// Every activation lays the rope out afresh between its ends: a rope switched off and on
// (a hook stage coming back) does not swing in from where it was left.
void Rope::OnEnable() { laidOut_ = false; }

void Rope::layOut(GameObject& a, GameObject& b) {
    RopeConfig cfg;
    // Each segment spans two neighbouring particles, so 15 segment objects need 16 particles.
    cfg.particleCount = segments.empty() ? particleCount : static_cast<int32_t>(segments.size()) + 1;
    cfg.length = length;
    cfg.gravity = gravity;
    // A new simulation starts with default settings and no acquired bend, so the component's
    // settings are pushed again.
    sim_ = RopeSim(cfg);
    pushSettings();
    sim_.reset(RigPose{a.position(), a.rotation()}, RigPose{b.position(), b.rotation()});
    laidOut_ = true;
}

void Rope::pushSettings() {
    sim_.setStretchingScale(stretchingScale);
    sim_.setStretchCompliance(stretchCompliance);
    sim_.setBendCompliance(bendCompliance);
    sim_.setMaxBending(maxBending);
    sim_.setPlasticYield(plasticYield);
}

// Destroyed or unset segments are skipped. A child counts as an observer because it moves along
// with its segment.
bool Rope::segmentsObserved() const {
    for (const Ref<GameObject>& ref : segments) {
        const GameObject* s = ref.get();
        if (!s) continue;
        if (s->childCount() > 0) return true;
        for (const auto& c : s->components())
            if (c->wantsTransformEvents()) return true;
    }
    return false;
}

void Rope::LateUpdate() {
    GameObject* a = startObject.get();
    GameObject* b = endObject.get();
    if (!a || !b) {
        // Logged once per outage, not every frame; the flag is rearmed when both ends exist again.
        if (!reported_) {
            Log::error("Rope on '" + gameObject().path() + "': " + (a ? "endObject" : "startObject") +
                       " is not set or was destroyed; give the rope both end objects");
            reported_ = true;
        }
        laidOut_ = false;
        return;
    }
    reported_ = false;
    // The segment scan runs only when no frames are drawn, since the first test short-circuits it.
    if (!Runtime::current().framesDrawn && !segmentsObserved()) {
        laidOut_ = false;
        return;
    }
    // Layout waits until here because a length of 0 or less is measured from where the ends stand
    // now.
    if (!laidOut_) layOut(*a, *b);
    pushSettings();
    sim_.setEnds(RigPose{a->position(), a->rotation()}, RigPose{b->position(), b->rotation()});
    sim_.step(Time::deltaTime());
    const auto& poses = sim_.segments();
    // The simulation's size is fixed at layout, so objects added to the list later stay unposed
    // until the next one. A missing object leaves its pose unused without shifting the others.
    for (size_t i = 0; i < segments.size() && i < poses.size(); ++i) {
        GameObject* s = segments[i].get();
        if (!s) continue;
        s->setPosition(poses[i].position);
        s->setRotation(poses[i].rotation);
    }
}

}  // namespace engine
