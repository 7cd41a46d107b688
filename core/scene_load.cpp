#include "core/scene_load.h"

#include "core/keys.h"

namespace sceneload {

// Parameters are taken by value: the coroutine outlives the caller's arguments.
rp::Sequence LoadWithBar(std::string sceneName, rp::Ref<rp::ProgressBar> bar, rp::Ref<rp::GameObject> panel) {
    auto load = rp::SceneManager::LoadSceneAsync(sceneName);
    load->allowSceneActivation = true;
    while (!load->isDone()) {
        if (bar) bar->setValue(load->progress() * 100.0f);
        co_await rp::NextFrame{};
    }
    if (load->failed() && panel) panel->SetActive(false);
}

std::string levelSceneName(int level) { return std::string(scenes::LevelPrefix) + std::to_string(level); }

}  // namespace sceneload
