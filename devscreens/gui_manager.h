#pragma once
#include "engine/engine.h"

// Developer screen: five immediate-mode buttons, in two columns sized from the screen, each
// opening one kind of native toast or dialog with fixed test texts.
class GuiManager : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GuiManager>& c);
    GuiManager();
    void Update() override;
    void OnGUI() override;

private:
    void measure();
    float ButtonHeight = 0.0f;
    float ButtonWidth = 0.0f;
};
