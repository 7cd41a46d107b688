#pragma once
// The fixture of every test that builds an engine. The process-wide state (the preference
// store, input, the pointer, the GUI pass, sounds played, the headless device, settings,
// dialogs, the random seed and the game's own statics) is reset when a case starts and when
// it ends, in one call (rp::resetProcessState), so no case sees what another left behind.
//
// EngineFixture is that fixture; makeEngine() makes the case's engine and frame(), frames()
// and advance() drive it. A helper that builds its own engine inside a case (AdsWorld, the
// physics rigs) holds a FreshProcess first, so the reset is the same one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/process_reset.h"

// Resets the process-wide state when made and when it goes.
struct FreshProcess {
    FreshProcess() { rp::resetProcessState(); }
    ~FreshProcess() { rp::resetProcessState(); }
    FreshProcess(const FreshProcess&) = delete;
    FreshProcess& operator=(const FreshProcess&) = delete;
};

class EngineFixture : public ::testing::Test {
public:
    // A fresh engine; the case's previous one goes first.
    rp::Engine& makeEngine(rp::EngineConfig cfg = {}) {
        engine.reset();
        engine = std::make_unique<rp::Engine>(std::move(cfg));
        return *engine;
    }
    // A fixture whose frames do more (the app's input step) overrides this; frames() and
    // advance() go through it.
    virtual void frame(const std::function<void()>& input = {}) { engine->runFrame(input); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Whole frames covering `seconds` of the engine's frame time.
    void advance(double seconds) { frames(static_cast<int>(std::ceil(seconds / engine->frameTime() - 1e-9))); }

private:
    FreshProcess fresh_;  // first: reset before the engine is made, and after it has gone

public:
    std::unique_ptr<rp::Engine> engine;
};
