// A level as the game runs it headless: loading its scene, and one frame of play (logic,
// physics and the headless UI and ad modules) with the bike under full throttle.
#include <benchmark/benchmark.h>

#include "core/keys.h"
#include "app/app_hooks.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "play/free_mode_game_manager.h"

using namespace rp;

namespace {

struct Run {
    Engine engine;
    std::unique_ptr<app::App> app;
    std::unique_ptr<PrefStore> prefs = PrefStore::openInMemory();
    Run() {
        app::AppOptions o;
        o.headless = true;
        std::string why;
        app = app::App::create(engine, o, &why);
        PlayerPrefs::setStore(prefs.get());
        PlayerPrefs::SetInt(keys::Vehicle, 1);
        PlayerPrefs::SetInt(keys::Level, 15);
    }
    ~Run() {
        engine.shutdown();
        PlayerPrefs::setStore(nullptr);
    }
};

void BM_LoadLevel15(benchmark::State& state) {
    Run run;
    run.engine.registerSceneText("Empty", R"({"objects": []})");
    for (auto _ : state) {
        if (!run.engine.openScene("Level15")) state.SkipWithError("Level15 did not load");
        state.PauseTiming();
        run.engine.openScene("Empty");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevel15)->Unit(benchmark::kMillisecond);

void BM_FrameOfLevel15(benchmark::State& state) {
    Run run;
    if (!run.engine.openScene("Level15")) {
        state.SkipWithError("Level15 did not load");
        return;
    }
    run.app->runFrame();
    if (auto* m = FreeModeGameManager::instance.get()) m->objectiveok();
    Input::setScriptDrive(Input::DriveInput{1.0f, 0.0f});
    for (int i = 0; i < 30; ++i) run.app->runFrame();
    for (auto _ : state) run.app->runFrame();
    Input::setScriptDrive(std::nullopt);
}
BENCHMARK(BM_FrameOfLevel15)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
