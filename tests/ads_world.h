#pragma once
// A small world for ad tests: an engine whose frames last a fixed time, the ad simulation as
// its module and the log captured, with the process-wide state reset around it
// (tests/engine_fixture.h).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sdks/ad_sim.h"
#include "sdks/dialog_plugin.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "tests/engine_fixture.h"

struct AdsWorld {
    explicit AdsWorld(double frameTime = 0.1, double latency = 0.5) {
        rp::EngineConfig cfg;
        cfg.frameTime = frameTime;
        engine = std::make_unique<rp::Engine>(cfg);
        sim = std::make_unique<rp::adsim::AdSim>();
        sim->setFill(true);
        sim->setLatency(latency);
        engine->addModule(sim.get());
    }
    ~AdsWorld() {
        // The engine goes first: its teardown ends the components, which may still hold ads.
        engine.reset();
        sim.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->runFrame();
    }
    void advance(double seconds) {
        const double end = engine->unscaledTime() + seconds - 1e-9;
        while (engine->unscaledTime() < end) engine->runFrame();
    }
    bool openScene(const std::string& name, const std::string& json) {
        engine->registerSceneText(name, json);
        return engine->openScene(name);
    }
    std::vector<std::string> lines() const { return log.lines(); }
    int count(const std::string& line) const {
        auto l = log.lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
    // Position of the first line equal to `line`, or -1.
    int indexOf(const std::string& line, int from = 0) const {
        auto l = log.lines();
        for (size_t i = static_cast<size_t>(from); i < l.size(); ++i)
            if (l[i] == line) return static_cast<int>(i);
        return -1;
    }

    FreshProcess fresh;  // first: reset before anything here is made, and after it has gone
    rp::log::Capture log;
    std::unique_ptr<rp::Engine> engine;
    std::unique_ptr<rp::adsim::AdSim> sim;
};

// Runs `fn` whenever a line equal to `text` is written, while it lives.
class OnLine {
public:
    OnLine(std::string text, std::function<void()> fn) {
        id_ = rp::log::addListener([text = std::move(text), fn = std::move(fn)](const std::string& l) {
            if (l == text) fn();
        });
    }
    ~OnLine() { rp::log::removeListener(id_); }

private:
    int id_;
};
