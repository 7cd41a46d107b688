#pragma once
// Small steps the three menu screens share.
#include "core/scene_refs.h"
#include "engine/engine.h"

namespace menus {

using scene_refs::setActive;

// Plays `clip` once through the sound source on `owner`'s object, if it has one.
void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip);

}  // namespace menus
