/*
 * Keeps a button size derived from the screen and lays out test buttons with it, handing a press
 * to the dialog plugin if there is one. The constructor measures once so that a draw before the
 * first Update has a size, and Update measures again to follow a changed screen.
 */
#include "devscreens/gui_manager.h"

#include "sdks/dialog_plugin.h"
#include "engine/device.h"
#include "engine/gui.h"

void GuiManager::Reflect(rp::ClassBuilder<GuiManager>& c) {
    c.state("ButtonHeight", &GuiManager::ButtonHeight).state("ButtonWidth", &GuiManager::ButtonWidth);
}
RP_COMPONENT(GuiManager)

GuiManager::GuiManager() { measure(); }

// Whole-number divisions first, then floats: a 501-pixel-high screen gives 100, not 100.2.
void GuiManager::measure() {
    ButtonHeight = static_cast<float>(rp::Screen::height() / 5);
    // The 20 pixels make room for the margins: a width of 1080 gives 520, columns at 10 and 540,
    // and a right edge at 1060.
    ButtonWidth = static_cast<float>(rp::Screen::width() / 2 - 20);
}

void GuiManager::Update() { measure(); }

void GuiManager::OnGUI() {
    const float W = ButtonWidth;
    const float H = ButtonHeight;
    rp::DialogPluginBinding* plugin = rp::DialogPluginBinding::Instance();
    rp::GUI::setColor(rp::Vec4(1.0f));
    if (rp::GUI::Button({10.0f, 10.0f, W, H}, "Short Toast") && plugin) plugin->ShowToast("Test Message");
    if (rp::GUI::Button({(W + 10.0f) + 10.0f, 10.0f, W, H}, "Long Toast") && plugin)
        plugin->ShowLongToast("Test Message");
    if (rp::GUI::Button({10.0f, (H + 10.0f) + 10.0f, W, H}, "Dialog Box With One Button") && plugin)
        plugin->ShowDialog("Test Title", "Test Message", "OK", "", "Tag 001");
    if (rp::GUI::Button({(W + 10.0f) + 10.0f, (H + 10.0f) + 10.0f, W, H}, "Dialog Box With Two Buttons") && plugin)
        plugin->ShowDialog("Test Title", "Test Message", "Yes", "No", "test_dialog_icon", "Tag 002");
    // The third row lies below two buttons and three gaps of 10: a height of 100 puts it at 230.
    if (rp::GUI::Button({10.0f, ((H + 10.0f) + 10.0f) + (H + 10.0f), W, H}, "Dialog Box With Three Buttons") && plugin)
        plugin->ShowDialog("Test Title", "Test Message", "Yes", "No", "Neutral", "test_dialog_icon", "Tag 003");
}
