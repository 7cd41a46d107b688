#pragma once
#include "engine/engine.h"

// Lets a scene's buttons show or hide a panel: put it on the panel and bind Show or Hide.
class PanelSwitch : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<PanelSwitch>& c);
    void Show();
    void Hide();
};
