#pragma once
#include "engine/engine.h"

// A trigger volume that lets kinematic balls go: a "football" entering it becomes a free
// physics body and falls or rolls from then on.
class items : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<items>& c);
    void OnTriggerEnter(rp::GameObject& other) override;
};
