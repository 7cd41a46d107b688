// A level as the game runs it headless: loading its scene, and one frame of play (logic,
// physics and the headless UI and ad modules) with the bike under full throttle.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/keys.h"
#include "app/app_hooks.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "core/bests.h"
#include "core/ghost_record.h"
#include "play/free_mode_game_manager.h"
#include "play/ghost_rider.h"

using namespace rp;

namespace {

// Members are destroyed in reverse order, prefs and app before engine. The destructor therefore
// shuts the engine down first, while both still exist, and then withdraws the store from
// PlayerPrefs before it is freed.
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
        // Set before a benchmark opens its scene, so the values are in place when the level loads.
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
    // Looked up only after a first frame has run; without a manager the call is skipped.
    if (auto* m = FreeModeGameManager::instance.get()) m->objectiveok();
    Input::setScriptDrive(Input::DriveInput{1.0f, 0.0f});
    // Thirty untimed frames under throttle, so timing starts with the ride under way.
    for (int i = 0; i < 30; ++i) run.app->runFrame();
    for (auto _ : state) run.app->runFrame();
    // The drive is set through a static call and not held by Run, so it is cleared here for
    // whatever runs next in this process.
    Input::setScriptDrive(std::nullopt);
}
BENCHMARK(BM_FrameOfLevel15)->Unit(benchmark::kMicrosecond);

// What the ghost adds to a headless frame of Level15 in play: recording the ride (a sample
// every third frame) and placing the best ride's see-through bike and rider, 120 s long.
void BM_GhostOfLevel15(benchmark::State& state) {
    Run run;
    if (!run.engine.openScene("Level15")) {
        state.SkipWithError("Level15 did not load");
        return;
    }
    run.app->runFrame();
    auto* rider = FreeModeGameManager::instance ? FreeModeGameManager::instance->go().GetComponent<GhostRider>() : nullptr;
    if (!rider) {
        state.SkipWithError("Level15 has no ghost");
        return;
    }
    ghost::Recording best;
    best.bike = 1;
    best.course = rider->courseHash();
    for (int i = 0; i <= 120 * static_cast<int>(ghost::kRate); ++i)
        best.poses.push_back({rp::Vec3(0.0f, 0.5f, static_cast<float>(i)), rp::Quat(1, 0, 0, 0), 5.0f, 3.0f});
    PlayerPrefs::SetString(bests::ghostKey(15), ghost::encode(best));
    run.engine.openScene("Level15");
    run.app->runFrame();
    if (auto* m = FreeModeGameManager::instance.get()) m->objectiveok();
    Input::setScriptDrive(Input::DriveInput{1.0f, 0.0f});
    for (int i = 0; i < 30; ++i) run.app->runFrame();
    rider = FreeModeGameManager::instance->go().GetComponent<GhostRider>();
    if (!rider || !rider->replaying) {
        state.SkipWithError("the ghost was not read");
        return;
    }
    for (auto _ : state) {
        // The clock moves on a frame each time, as in play.
        rider->clock = std::fmod(rider->clock + 1.0f / 60.0f, 100.0f);
        rider->Update();
        rider->LateUpdate();
    }
    Input::setScriptDrive(std::nullopt);
}
BENCHMARK(BM_GhostOfLevel15)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
