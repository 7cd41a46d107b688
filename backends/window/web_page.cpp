#include "backends/window/web_page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sqlite3.h>

namespace rp::web {
namespace {

// Asyncify unwinds the game's stack here and rewinds it on the animation frame.
// The page hears of each frame (Module.rampriderFrame: the time to the first one drawn).
EM_ASYNC_JS(void, awaitAnimationFrame, (), {
    if (Module.rampriderFrame) Module.rampriderFrame();
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});

// Every committed transaction of any store connection: the page copies the store's folder to
// IndexedDB once the running frame hands control back. No transaction spans that hand-over,
// so the copy always holds committed states only, and IDBFS writes it in one IndexedDB
// transaction: a closed tab keeps the previous copy or the new one, never a mixture.
int onCommit(void*) {
    EM_ASM({
        if (Module.rampriderStoreCommitted) Module.rampriderStoreCommitted();
    });
    return 0;  // never veto the commit
}

int installCommitHook(sqlite3* db, const char**, const void*) {
    sqlite3_commit_hook(db, onCommit, nullptr);
    return SQLITE_OK;
}

[[maybe_unused]] const bool kCommitHookInstalled = [] {
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(installCommitHook));
    return true;
}();

void pushKey(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_AC_BACK;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&e);
}

}  // namespace

void waitForAnimationFrame() { awaitAnimationFrame(); }

double devicePixelRatio() { return emscripten_get_device_pixel_ratio(); }

}  // namespace rp::web

// The phone's back gesture, from the page: down, then up a little later, as a key would.
extern "C" EMSCRIPTEN_KEEPALIVE void ramprider_web_back(int down) {
    rp::web::pushKey(down ? SDL_KEYDOWN : SDL_KEYUP);
}
