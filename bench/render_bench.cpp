// Frames per second of a 3D scene with 50 objects at 1280 x 720, drawn through SDL's
// offscreen driver: shadow map, lit meshes, sky, and the swap, as the game draws them;
// with and without the sun's shadows, since they cost the most on software renderers.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app_hooks.h"
#include "engine/engine.h"
#include "backends/render/renderer.h"
#include "backends/window/window.h"

namespace {

std::string fiftyObjects(bool shadows = true) {
    static const char* const kinds[] = {"box", "sphere", "cylinder", "capsule", "wedge", "torus"};
    std::string objects = R"(
        { "name": "Sun", "rotation": [50, -40, 0], "components": [ { "type": "Light", "shadows": )" + std::string(shadows ? "true" : "false") + R"( } ] },
        { "name": "Eye", "tag": "MainCamera", "position": [0, 6, -16], "rotation": [15, 0, 0],
          "components": [ { "type": "Camera" } ] },
        { "name": "Ground", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [400, 1, 400] },
                                             { "type": "MeshRenderer", "color": [0.5, 0.72, 0.38, 1], "texture": "grid",
                                               "textureScale": [25, 25] } ] })";
    // 49 more: a 7 x 7 field of mixed primitives in front of the camera.
    for (int i = 0; i < 49; ++i) {
        int x = i % 7 - 3, z = i / 7;
        objects += R"(, { "name": "O)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x * 4) + ", 1, " +
                   std::to_string(z * 5) + R"(], "rotation": [0, )" + std::to_string(i * 17) +
                   R"(, 0], "components": [ { "type": "MeshFilter", "primitive": ")" + kinds[i % 6] +
                   R"(", "size": [1.5, 1.5, 1.5] }, { "type": "MeshRenderer", "color": [0.8, 0.4, 0.3, 1] } ] })";
    }
    return R"({ "objects": [)" + objects + "] }";
}

void BM_FramesAt720p(benchmark::State& state) {
    rp::WindowModule window(1280, 720, false, true, std::nullopt, rp::app::rendererFactory());
    if (!window.ok()) {
        state.SkipWithError(("no GL context: " + window.error()).c_str());
        return;
    }
    {
        rp::Engine engine;
        engine.addModule(&window);
        engine.registerSceneText("Bench", fiftyObjects(state.range(0) == 1));
        if (!engine.openScene("Bench")) {
            state.SkipWithError("scene did not load");
            return;
        }
        engine.runFrame();  // first uploads
        for (auto _ : state) engine.runFrame();
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draws"] = static_cast<rp::render::Renderer*>(window.renderer())->stats().drawCalls;
        state.counters["shadow_casters"] = static_cast<rp::render::Renderer*>(window.renderer())->stats().shadowCasters;
    }
}
BENCHMARK(BM_FramesAt720p)->ArgName("shadows")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The widget test scene (every widget kind) through the window and the UI module, as the
// game's own offscreen run draws it.
void BM_WidgetSceneAt720p(benchmark::State& state) {
    rp::Engine engine;
    rp::app::AppOptions o;
    o.headless = true;
    o.offscreen = true;
    o.onlyModules = {"ui"};
    std::string why;
    auto app = rp::app::App::create(engine, o, &why);
    if (!app) {
        state.SkipWithError(("no window: " + why).c_str());
        return;
    }
    if (!engine.openScene("Widget Test")) {
        state.SkipWithError("scene did not load");
        return;
    }
    app->runFrame();
    for (auto _ : state) app->runFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine.shutdown();
}
BENCHMARK(BM_WidgetSceneAt720p)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
