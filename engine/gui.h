#pragma once
// The immediate-mode GUI for components' OnGUI passes: buttons in pixel rectangles (origin
// top left, y down), a tint colour and the shared button style's font size.
//
//     void DemoScene::OnGUI() {
//         rp::GUI::setButtonFontSize(int(W * 0.035f));
//         if (rp::GUI::Button({W * 0.1f, H * 0.05f, W * 0.35f, H * 0.15f}, "Request\nBanner"))
//             if (AdService* ads = AdService::Instance()) ads->RequestBannerTopLeft();
//     }
//
// A button reports a click in the pass of the frame in which the pointer is released over
// it, having been pressed over it; when buttons overlap, the one drawn first in the pass of
// the press takes it. Nothing reaches these buttons while rp::Input::blocked() (a
// full-screen ad), nor a press that a pointer layer took (a banner drawn over them). Every pass's buttons are recorded (label, rectangle, tint, font size) so
// that the automation's `click gui:LABEL` and tests can find them; it works headless too.
//
// ImGui frame contract, for platform modules (the UI module owns the ImGui context and
// runs with or without a window):
//   - guiBegin (the UI module's): ImGui::NewFrame(), with io.DisplaySize from rp::Screen and
//     the pointer fed from the UI module's pointer state (real or scripted); a new GUI pass
//     begins and the tint goes back to white.
//   - the components' OnGUI: they use only this facade.
//   - guiEnd of any module (e.g. the simulated ad SDK's full-screen ads and toasts): free
//     to issue ImGui calls; their windows draw above the widgets and these buttons.
//   - render (the UI module's, after the 3D renderer's): widgets and this pass's buttons go
//     into ImGui's background draw list, then ImGui::Render() and, with a GL context, the
//     draw data is drawn over the 3D scene. Headless, Render() runs without a backend.
// So no module may call ImGui before guiBegin or after the UI module's render in a frame.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"

namespace rp::GUI {

// Draws a button; true in the pass in which it was clicked. "\n" in a label breaks lines.
bool Button(Rect pixels, const std::string& label);
// Tints what is drawn after it in this pass (white at the start of each pass).
void setColor(Vec4 tint);
Vec4 color();
// The shared button style's font size in pixels; it holds for every button drawn
// afterwards, across passes. 0 means the style's default.
void setButtonFontSize(int px);
int buttonFontSize();
inline constexpr int kDefaultButtonFontSize = 20;

// ---- for the platform and tests --------------------------------------------------------

struct ButtonRecord {
    std::string label;
    Rect rect;
    Vec4 color{1.0f};
    int fontSize = 0;  // the style's size when it was drawn (0: default)
    bool clicked = false;
    bool hot = false;  // holds the current press
};
// The buttons of the latest GUI pass, in drawing order.
const std::vector<ButtonRecord>& lastPass();
const ButtonRecord* findButton(const std::string& label);
// Starts a new pass (the UI module's guiBegin). Without the UI module a pass starts by
// itself at the first button of each frame.
void beginPass();
// Back to the starting style (a fresh run, tests).
void resetStyle();

}  // namespace rp::GUI
