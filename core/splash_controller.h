#pragma once
#include "engine/engine.h"

// The start-up scene's component: keeps the screen awake, asks for the first ads and moves
// on to the main menu after 3.5 seconds.
class SplashController : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<SplashController>& c);
    void Start() override;
    void LoadSplash();
};
