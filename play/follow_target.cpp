/*
 * Finds the object tagged EndPoint once at Start, then faces its current position on every update.
 */
#include "play/follow_target.h"

void FollowTarget::Reflect(rp::ClassBuilder<FollowTarget>& c) { c.field("target", &FollowTarget::target); }
RP_COMPONENT(FollowTarget)

void FollowTarget::Start() { target = rp::GameObject::FindWithTag("EndPoint"); }

void FollowTarget::Update() {
    if (!target) return;
    go().lookAt(target->position(), rp::kUp);
}
