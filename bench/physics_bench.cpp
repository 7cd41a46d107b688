// One physics step of a level-sized load: the ridden bike among 200 dynamic bodies, all
// awake (a fresh scatter of balls and boxes settling on the ground). Target: 1 ms a step.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"

using namespace rp;
using nlohmann::json;

static void BM_StepBikeAnd200Bodies(benchmark::State& state) {
    EngineConfig cfg;
    cfg.frameTime = 0.02;  // one fixed step a frame
    Engine engine(cfg);
    PhysicsModule physics;
    engine.addModule(&physics);
    // Bike 1 as "Bike Test" places it: a copy of its shared template.
    std::ifstream in(std::string(RAMPRIDER_SOURCE_DIR) + "/scenes/_level_bikes.json");
    json src = json::parse(in);
    json doc;
    doc["objects"].push_back(json::parse(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]})"));
    json bike = src["templates"]["PlainBike1"];
    bike["name"] = "Bike1";
    bike["active"] = true;
    bike["position"] = {0, 0, 0};
    bike["rotation"] = {0, 0, 0};
    doc["objects"].push_back(bike);
    for (int i = 0; i < 200; ++i) {
        float x = static_cast<float>(i % 20) * 1.6f - 16.0f, z = static_cast<float>(i / 20) * 1.6f + 8.0f;
        json body = {{"name", "Body" + std::to_string(i)}, {"position", {x, 0.5f + (i % 3) * 0.6f, z}}};
        if (i % 2)
            body["components"] = json::parse(R"([{"type": "SphereCollider", "radius": 0.4}, {"type": "Rigidbody", "mass": 1}])");
        else
            body["components"] = json::parse(R"([{"type": "BoxCollider", "size": [0.8, 0.8, 0.8]}, {"type": "Rigidbody", "mass": 2}])");
        doc["objects"].push_back(body);
    }
    engine.registerSceneText("Bench", doc.dump());
    engine.openScene("Bench");
    Input::setScriptDrive(Input::DriveInput{1.0f, 0.3f});
    engine.runFrame();
    for (auto _ : state) engine.runFrame();
    Input::setScriptDrive(std::nullopt);
}
BENCHMARK(BM_StepBikeAnd200Bodies)->Unit(benchmark::kMicrosecond)->Iterations(300);

BENCHMARK_MAIN();
