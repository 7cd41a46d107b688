// An automation script: parsed, then, when it parses, played against a small scene of the
// game's own components, for a bounded number of frames.
#include <sstream>

#include "fuzz/fuzz_game.h"
#include "engine/automation.h"
#include "engine/prefs.h"

namespace {

struct OutOfFrames {};

constexpr int kFrameBudget = 240;

// A menu-like scene: widgets, a button with a handler, a text label, a timer component.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Title", "components": [{"type": "Text", "text": "ramprider"}]},
    {"name": "Go", "components": [{"type": "Button"}, {"type": "Text", "text": "Go"}]}]},
  {"name": "Clock", "components": [{"type": "Timer"}]}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int line = 0;
    std::string why;
    auto script = rp::automation::parseScript("fuzz.rps", fuzz::bytes(data, size), &line, &why);
    if (!script) return 0;
    fuzz::Game& g = fuzz::game();
    rp::PlayerPrefs::setStore(nullptr);
    g.engine->registerSceneText("Small", kScene);
    g.engine->openScene("Small");
    int frames = 0;
    std::ostringstream out, err;
    rp::automation::Runner runner(
        *g.engine,
        [&](const std::function<void()>& input) {
            if (++frames > kFrameBudget) throw OutOfFrames{};
            g.app->runFrame(input);
        },
        &out, &err);
    try {
        runner.run(*script);
    } catch (const OutOfFrames&) {
    }
    return 0;
}
