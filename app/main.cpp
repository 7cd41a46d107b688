#include <cstdio>

#include "platform/engine.h"

int main() {
    rp::Engine engine;
    engine.openScene("Splash");
    for (int i = 0; i < 600 && !engine.quitRequested(); ++i) engine.runFrame();
    std::printf("%s\n", engine.activeSceneName().c_str());
    return 0;
}
