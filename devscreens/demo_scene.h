#pragma once
#include "engine/engine.h"

// Developer screen: nine immediate-mode buttons in two columns, each calling one operation
// of the ad manager, so every ad path can be tried by hand. The scene's own buttons show the
// medium rectangle and take it away again: shown at the bottom left, it covers the interstitial's
// three buttons, and the screen is there to press them.
class DemoScene : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<DemoScene>& c);
    void OnGUI() override;
    void ShowRectangleAd();
    void HideRectangleAd();
};
