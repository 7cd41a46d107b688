#pragma once
// What the fuzz targets share: a quiet headless game made once per process (engine, modules,
// the ad manager), and a scratch folder of their own. Each input then runs against it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/app_hooks.h"
#include "engine/engine.h"

namespace fuzz {

struct Game {
    std::unique_ptr<rp::Engine> engine;
    std::unique_ptr<rp::app::App> app;
    void frames(int n);
};

// The headless game, made on first use; the log goes nowhere, so fuzzing runs at full speed.
Game& game();
// A folder for this process's files (on /dev/shm when there is one), emptied on each call.
std::string scratch();
std::string bytes(const uint8_t* data, size_t size);

}  // namespace fuzz
