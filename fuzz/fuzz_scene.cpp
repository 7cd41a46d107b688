// A whole scene file, loaded the two ways a game loads one: at once and in the background.
// A bad file must cost one log line and leave the game where it was.
#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Game& g = fuzz::game();
    g.engine->registerSceneText("Fuzz", fuzz::bytes(data, size));
    g.engine->openScene("Empty");
    if (g.engine->openScene("Fuzz")) g.frames(3);
    g.engine->openScene("Empty");
    g.engine->loadSceneAsync("Fuzz");
    g.frames(4);
    return 0;
}
