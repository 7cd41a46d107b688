#pragma once
// Small steps the three menu screens share.
#include "platform/engine.h"

namespace menus {

// Shows or hides a scene reference; an unset reference is a scene mistake, not a crash.
inline void setActive(const rp::Ref<rp::GameObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}

// Plays `clip` once through the sound source on `owner`'s object, if it has one.
void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip);

}  // namespace menus

namespace menus {
// Counters and the bank come from the store, where anything may have been written by hand:
// adding to one at the top of the int range stays there instead of wrapping.
int addSaturated(int a, int b);
}  // namespace menus
