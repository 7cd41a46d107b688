/*
 * Exposes two methods by name that set the active state of their own object.
 */
#include "play/panel_switch.h"

void PanelSwitch::Reflect(rp::ClassBuilder<PanelSwitch>& c) {
    c.method("Show", &PanelSwitch::Show).method("Hide", &PanelSwitch::Hide);
}
RP_COMPONENT(PanelSwitch)

void PanelSwitch::Show() { go().SetActive(true); }
void PanelSwitch::Hide() { go().SetActive(false); }
