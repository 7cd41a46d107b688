/*
 * Builds the headless game on the first call and keeps it for the life of the process, so
 * registered scene texts and engine state carry over from one input to the next. The scratch
 * folder works the other way: its path is fixed once, but its contents are wiped on each call.
 */
#include "fuzz/fuzz_game.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "ads/ads_plugin_script.h"
#include "engine/log.h"

namespace fuzz {

namespace fs = std::filesystem;

void Game::frames(int n) {
    for (int k = 0; k < n; ++k) app->runFrame();
}

Game& game() {
    static Game* g = [] {
        rp::log::toFile("/dev/null");
        auto* made = new Game;
        made->engine = std::make_unique<rp::Engine>();
        rp::app::AppOptions options;
        options.headless = true;
        made->app = rp::app::App::create(*made->engine, options, nullptr);
        made->engine->createObject("AdsManager")->AddComponent<AdsPluginScript>();
        made->engine->registerSceneText("Empty", R"({"objects": []})");
        return made;
    }();
    return *g;
}

std::string scratch() {
    // The process id in the name keeps fuzz workers running side by side out of each other's
    // files.
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("ramprider-fuzz-" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir.string();
}

std::string bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz
