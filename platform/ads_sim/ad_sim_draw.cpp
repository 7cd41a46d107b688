// Drawing of the simulated ads, toasts and dialogs with ImGui, in the GUI pass after every
// component's OnGUI. Nothing is drawn while no ImGui frame is open (headless runs).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "platform/ads_sim/ad_sim.h"
#include "platform/ads_sim/dialog_plugin.h"
#include "platform/device.h"

namespace rp {
namespace {
// ImGui may have no context at all, so the pointer is tested before its field. WithinFrameScope
// comes from imgui_internal.h and holds from NewFrame until the frame ends; opening a window
// outside that span trips ImGui's assertions, so both guiEnd methods ask here first.
bool frameOpen() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    return ctx && ctx->WithinFrameScope;
}

ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Centres unwrapped text by measuring it at the scaled size and halving the leftover room on both
// axes. Measuring stops at the box's width, so an overlong string starts near the left edge rather
// than before it, but is still drawn in full.
void centredText(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::string& text, ImU32 col, float scale = 1.0f) {
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize() * scale;
    ImVec2 ts = font->CalcTextSizeA(size, max.x - min.x, 0.0f, text.c_str());
    ImVec2 at{min.x + (max.x - min.x - ts.x) * 0.5f, min.y + (max.y - min.y - ts.y) * 0.5f};
    dl->AddText(font, size, at, col, text.c_str());
}

// A clearly marked test ad in a rectangle. Text is sized from the ad's own height and
// shrunk to its width, so a small banner stays readable and nothing spills out of it.
void drawBanner(ImDrawList* dl, const adsim::PixelRect& r, bool rectangle) {
    ImVec2 a{r.x, r.y}, b{r.x + r.w, r.y + r.h};
    dl->AddRectFilled(a, b, rgba(250, 250, 245));
    dl->AddRect(a, b, rgba(30, 110, 220), 0.0f, 0, 2.0f);
    ImFont* font = ImGui::GetFont();
    // The tag takes 26% of the ad's height, held between 10 and 22 pixels: a height of 50 gives
    // 13, while 250 would give 65 and is cut to 22.
    const float tagSize = std::max(10.0f, std::min(r.h * 0.26f, 22.0f));
    ImVec2 tag = font->CalcTextSizeA(tagSize, FLT_MAX, 0.0f, "Test Ad");
    dl->AddRectFilled(a, ImVec2(a.x + tag.x + 8, a.y + tag.y + 2), rgba(250, 190, 20));
    dl->AddText(font, tagSize, ImVec2(a.x + 4, a.y + 1), rgba(0, 0, 0), "Test Ad");
    const char* message = rectangle ? "Nice job! This is a 300x250 test ad." : "Nice job! This is a test ad.";
    float size = rectangle ? r.h * 0.09f : r.h * 0.34f;
    const float room = r.w - 16.0f;
    float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, message).x;
    // Text width grows in step with font size, so one scaling is enough: 400 wide in a room of 300
    // drops to three quarters of the size. The message is measured again below because centring
    // needs the shrunk extent.
    if (width > room && width > 0.0f) size *= room / width;
    ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, message);
    float top = a.y + tag.y + 2;
    ImVec2 at{a.x + (r.w - ts.x) * 0.5f, top + (b.y - top - ts.y) * 0.5f};
    dl->AddText(font, size, at, rgba(20, 20, 20), message);
}

// A button on the foreground in a window of its own, so the click is ImGui's.
bool overlayButton(const char* id, ImVec2 pos, ImVec2 size, const char* label) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::SetNextWindowBgAlpha(0.0f);
    bool clicked = false;
    if (ImGui::Begin(id, nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBackground)) {
        // Cancels the window padding, so the button, which is as large as the window, starts at
        // its corner.
        ImGui::SetCursorPos(ImVec2(0, 0));
        clicked = ImGui::Button(label, size);
    }
    // End is owed for each Begin, even one that returned false, so it stays outside the if.
    ImGui::End();
    if (clicked) ImGui::SetWindowFocus(id);
    return clicked;
}

void drawFullScreen(adsim::AdSim& sim, ImVec2 screen) {
    using K = adsim::FullScreenKind;
    const K kind = sim.fullScreen();
    // A window covering everything takes the pointer away from anything drawn below.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(screen);
    ImGui::SetNextWindowBgAlpha(0.96f);
    // Without NoBringToFrontOnFocus a tap on the ad would raise this window over the separate
    // close button window and put that button out of reach.
    ImGui::Begin("##adsim_fullscreen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Draw list calls take screen coordinates while SetCursorPos below takes window ones; the two
    // agree because this window sits at the origin.
    dl->AddRectFilled(ImVec2(0, 0), screen, rgba(15, 20, 35));
    const bool second = kind == K::SecondInterstitial || kind == K::SecondRewarded;
    const bool rewarded = kind == K::Rewarded || kind == K::SecondRewarded;
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, 48), second ? rgba(120, 40, 160) : rgba(30, 110, 220));
    centredText(dl, ImVec2(0, 0), ImVec2(screen.x, 48),
                second ? "TEST AD - second network" : (rewarded ? "TEST AD - rewarded video" : "TEST AD - interstitial"),
                rgba(255, 255, 255), 1.3f);
    centredText(dl, ImVec2(0, 60), ImVec2(screen.x, screen.y * 0.6f), "This is a simulated test ad.",
                rgba(230, 230, 230), 2.0f);
    // Tapping the ad itself counts as a click on it.
    ImGui::SetCursorPos(ImVec2(screen.x * 0.3f, screen.y * 0.35f));
    if (ImGui::InvisibleButton("##adsim_ad_body", ImVec2(screen.x * 0.4f, screen.y * 0.2f))) sim.clickFullScreen();

    bool closable = true;
    if (rewarded) {
        const float p = sim.rewardedProgress();
        const float x0 = screen.x * 0.1f, x1 = screen.x * 0.9f, y = screen.y * 0.8f;
        dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 16), rgba(60, 60, 70), 8.0f);
        dl->AddRectFilled(ImVec2(x0, y), ImVec2(x0 + (x1 - x0) * p, y + 16), rgba(250, 190, 20), 8.0f);
        // Adding 0.999 before the cast rounds up: 2.5 seconds left becomes 3.499 and shows 3,
        // while exactly 0 stays 0.
        const int left = static_cast<int>((1.0f - p) * static_cast<float>(adsim::kRewardedVideoSeconds) + 0.999f);
        if (!sim.rewardEarned())
            centredText(dl, ImVec2(x0, y + 20), ImVec2(x1, y + 50), "Reward in " + std::to_string(left) + " s",
                        rgba(230, 230, 230));
        else
            centredText(dl, ImVec2(x0, y + 20), ImVec2(x1, y + 50), "Reward earned", rgba(250, 190, 20));
        closable = sim.rewardEarned();
    }
    ImGui::End();
    // A rewarded ad has no close button until the reward is earned, since the short circuit skips
    // submitting it. The button sits 12 pixels in from the right edge (64 minus its width of 52)
    // and 8 below the 48 pixel header.
    if (closable && overlayButton("##adsim_close", ImVec2(screen.x - 64, 56), ImVec2(52, 52), "X"))
        sim.closeFullScreen();
}
}  // namespace

void adsim::AdSim::guiEnd() {
    if (!frameOpen()) return;
    const int w = Screen::width(), h = Screen::height();
    if (fullScreen() != FullScreenKind::None) {
        // A full-screen ad covers everything, banners included.
        drawFullScreen(*this, ImVec2(static_cast<float>(w), static_cast<float>(h)));
        return;
    }
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    for (auto& v : liveBanners()) {
        if (!v->visible()) continue;
        drawBanner(fg, bannerRect(v->size(), v->position(), w, h), v->size() == mobileads::AdSize::MediumRectangle());
    }
}

void DialogModule::guiEnd() {
    if (!frameOpen()) return;
    DialogPlugin& plugin = DialogPlugin::get();
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    if (const DialogRequest* d = plugin.currentDialog()) {
        const DialogRequest dialog = *d;  // a press takes it off the queue
        // The pivot of one half puts the window's middle, not its corner, at the screen's centre,
        // and Always repeats this each frame, so the dialog stays centred when its height changes.
        // The zero height below asks ImGui to fit the content.
        ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(W * 0.45f, 0.0f));
        // ImGui shows the part before ## but builds the window's identity from the whole string,
        // so an empty title still gives a valid one.
        ImGui::Begin((dialog.title + "##native_dialog").c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        if (!dialog.icon.empty()) ImGui::TextDisabled("[%s]", dialog.icon.c_str());
        // Going through %s keeps percent signs in the message from being read as formats.
        ImGui::TextWrapped("%s", dialog.message.c_str());
        ImGui::Separator();
        // Android order: neutral on the left, then negative, then positive.
        if (dialog.buttons >= 3) {
            if (ImGui::Button(dialog.neutral.c_str())) plugin.press(DialogButton::Neutral);
            ImGui::SameLine();
        }
        if (dialog.buttons >= 2) {
            if (ImGui::Button(dialog.negative.c_str())) plugin.press(DialogButton::Negative);
            ImGui::SameLine();
        }
        // Submitted whatever the count, so a one-button dialog shows this one alone.
        if (ImGui::Button(dialog.positive.c_str())) plugin.press(DialogButton::Positive);
        ImGui::End();
    }
    if (const Toast* t = plugin.currentToast()) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        ImVec2 ts = ImGui::CalcTextSize(t->message.c_str());
        const float pad = 14.0f;
        // With W at 1280 and text 200 wide, the box runs from 526 to 754: the text's 540 to 740
        // plus 14 of padding on both sides.
        ImVec2 a{(W - ts.x) * 0.5f - pad, H * 0.82f - pad};
        ImVec2 b{(W + ts.x) * 0.5f + pad, H * 0.82f + ts.y + pad};
        fg->AddRectFilled(a, b, rgba(40, 40, 40, 225), (b.y - a.y) * 0.5f);
        fg->AddText(ImVec2(a.x + pad, a.y + pad), rgba(255, 255, 255), t->message.c_str());
    }
}

}  // namespace rp
