#pragma once
#include "engine/engine.h"

// Developer screen: nine immediate-mode buttons in two columns, each calling one operation
// of the ad manager, so every ad path can be tried by hand.
class DemoScene : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<DemoScene>& c);
    void OnGUI() override;
    void ShowRectangleAd();
};
