#pragma once
// What a score holder on the bike tells whoever shows the level around it, so that the
// holder need not know the level's manager: a reward was given (a burst effect at the hit,
// the score sound) and a burst effect's time is up. The level manager listens while it
// lives; the latest made listens (one level at a time).
#include "engine/math.h"

namespace score {

class Listener {
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    virtual ~Listener();  // stops listening
    // Burst effect number `burst` shows at `at`.
    virtual void burstAt(int burst, rp::Vec3 at) = 0;
    virtual void burstOver(int burst) = 0;
    virtual void scoreSound() = 0;
};

// `l` listens from now on, in place of any other; nullptr: nobody does.
void listen(Listener* l);
Listener* listener();

// To the listener, if there is one.
void burstAt(int burst, rp::Vec3 at);
void burstOver(int burst);
void scoreSound();

}  // namespace score
