// The engine's own cost: one frame of a large scene, and loading that scene from its text.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/engine.h"

using namespace rp;

namespace {

// Two small behaviours of the kind the game has: one moves its object, one counts.
class Spinner : public Component {
public:
    // The field names given here are the keys bigScene() writes, so a rename must be made in both
    // places.
    static void Reflect(ClassBuilder<Spinner>& c) { c.field("speed", &Spinner::speed); }
    float speed = 30.0f;
    void Update() override { go().rotateLocal(kUp, speed * Time::deltaTime()); }
};
RP_COMPONENT(Spinner)

class Counter : public Component {
public:
    static void Reflect(ClassBuilder<Counter>& c) { c.field("target", &Counter::target); }
    Ref<GameObject> target;
    int frames = 0;
    void Update() override {
        // The null test comes first because target is dereferenced right after it; frames with an
        // inactive target are not counted.
        if (target && target->activeInHierarchy()) ++frames;
    }
};
RP_COMPONENT(Counter)

// 2,000 objects with 2 components each, in groups of 20 under 100 roots.
std::string bigScene() {
    std::string s = R"({"objects": [)";
    for (int g = 0; g < 100; ++g) {
        // The comma goes before each element but the first, since JSON allows no trailing one.
        if (g) s += ",";
        // fmt turns each doubled brace into a single literal one.
        s += fmt::format(R"({{"name": "Group{}", "children": [)", g);
        for (int i = 0; i < 20; ++i) {
            if (i) s += ",";
            // For g = 3 and i = 5: "Obj5" at [3, 0, 5], speed 15, target "@Group3", its own
            // parent. Obj names repeat in every group; Group names do not.
            s += fmt::format(
                R"({{"name": "Obj{}", "position": [{}, 0, {}], "tag": "Thing",
                    "components": [ {{"type": "Spinner", "speed": {}}}, {{"type": "Counter", "target": "@Group{}"}} ]}})",
                i, g, i, 10 + i, g);
        }
        s += "]}";
    }
    return s + "]}";
}

void BM_FrameOf2000Objects(benchmark::State& state) {
    EngineConfig cfg;
    Engine e(cfg);
    e.registerSceneText("Big", bigScene());
    if (!e.openScene("Big")) {
        state.SkipWithError("scene did not load");
        return;
    }
    // One frame runs untimed, so first-frame work stays out of the result.
    e.runFrame();
    for (auto _ : state) e.runFrame();
}
BENCHMARK(BM_FrameOf2000Objects)->Unit(benchmark::kMillisecond);

void BM_LoadAndCreate2000Objects(benchmark::State& state) {
    Engine e;
    std::string text = bigScene();
    e.registerSceneText("Big", text);
    e.registerSceneText("Empty", R"({"objects": []})");
    for (auto _ : state) {
        if (!e.openScene("Big")) state.SkipWithError("scene did not load");
        state.PauseTiming();
        // Swapped in off the clock, so that the next timed openScene starts from an empty scene,
        // not from Big.
        e.openScene("Empty");
        state.ResumeTiming();
    }
    // The length of the scene text, reported as it is, not as a rate.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadAndCreate2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
