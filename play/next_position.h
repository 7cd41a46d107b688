#pragma once
#include "engine/engine.h"

// A pass-through marker: vanishes when anything enters it and counts the pass in
// "NextTarget", over all levels and runs.
class NextPosition : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<NextPosition>& c);
    void OnTriggerEnter(rp::GameObject& other) override;
};
