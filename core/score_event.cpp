/*
 * Keeps one unowned global listener and passes score notices straight on to it, dropping them when
 * nobody listens.
 */
#include "core/score_event.h"

namespace score {
namespace {
Listener* gListener = nullptr;
}  // namespace

Listener::~Listener() {
    // A listener already replaced must not unregister its successor when it dies.
    if (gListener == this) gListener = nullptr;
}

void listen(Listener* l) { gListener = l; }
Listener* listener() { return gListener; }

void burstAt(int burst, rp::Vec3 at) {
    if (gListener) gListener->burstAt(burst, at);
}
void burstOver(int burst) {
    if (gListener) gListener->burstOver(burst);
}
void scoreSound() {
    if (gListener) gListener->scoreSound();
}

}  // namespace score
