#pragma once
// The sea's surface: anything with a body that falls into this trigger splashes, with a
// sound and spray thrown up at the trigger's top.
#include "engine/engine.h"

namespace rp {

class SplashZone : public Component {
public:
    static void Reflect(ClassBuilder<SplashZone>& c);
    float volume = 0.9f;
    int splashes = 0;  // state, for tests
    void OnTriggerEnter(GameObject& other) override;

private:
    float quietUntil_ = -1.0f;
};

}  // namespace rp
