#pragma once
// The loading screen over a background scene load, shared by every screen that leaves its
// scene behind a bar (the level selection, the level manager, the results screen).
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace sceneload {

// Starts the background load of `sceneName`, allows it to replace the current scene as soon
// as it has loaded, and feeds `bar` the load's progress × 100 on every frame until it is
// done. Start it with StartCoroutine after showing the panel: its first check runs inside
// that call, so the bar gets its first value in the frame of the button press. It waits
// frame by frame, never on game-speed seconds, so it goes on at game speed 0.
// A scene that fails to load (no such file, a broken file) is logged by the engine; the
// current scene stays, and `panel` is hidden so the player is not left behind a bar that
// never fills.
rp::Sequence LoadWithBar(std::string sceneName, rp::Ref<rp::ProgressBar> bar,
                         rp::Ref<rp::GameObject> panel = {});

// "Level" followed by the number in decimal, no leading zeros: 7 -> "Level7".
std::string levelSceneName(int level);

}  // namespace sceneload
