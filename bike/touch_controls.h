#pragma once
// Shows the on-screen driving buttons to a player who touches the screen (always, on a phone)
// and hides them while the keyboard or a gamepad is in use, so they do not cover the road.
// Hidden, they are see-through and let the pointer pass; the first touch brings them back.
// It sits on the object holding the buttons, which needs a CanvasGroup; whether that object
// is active stays the level's business (pause, finish).
#include "engine/engine.h"

namespace rp {

class TouchControls : public Component {
public:
    static void Reflect(ClassBuilder<TouchControls>& c);
    bool shown = true;  // state, for tools and tests

    void Update() override;
};

}  // namespace rp
