// Drawing of the simulated ads, toasts and dialogs with ImGui, in the GUI pass after every
// component's OnGUI. Nothing is drawn while no ImGui frame is open (a run without the UI
// module); the pointer reaches the ads through the sim's pointer layer, not through ImGui.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "sdks/ad_sim.h"
#include "sdks/dialog_plugin.h"
#include "engine/device.h"

namespace rp {
namespace {
bool frameOpen() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    return ctx && ctx->WithinFrameScope;
}

ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// `size` in pixels, shrunk until the line fits the box's width.
void centredText(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::string& text, ImU32 col, float size) {
    ImFont* font = ImGui::GetFont();
    const float room = max.x - min.x - 16.0f;
    const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str()).x;
    if (width > room && width > 0.0f && room > 0.0f) size *= room / width;
    ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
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
    const float tagSize = std::max(10.0f, std::min(r.h * 0.26f, 22.0f));
    ImVec2 tag = font->CalcTextSizeA(tagSize, FLT_MAX, 0.0f, "Test Ad");
    dl->AddRectFilled(a, ImVec2(a.x + tag.x + 8, a.y + tag.y + 2), rgba(250, 190, 20));
    dl->AddText(font, tagSize, ImVec2(a.x + 4, a.y + 1), rgba(0, 0, 0), "Test Ad");
    const char* message = rectangle ? "Nice job! This is a 300x250 test ad." : "Nice job! This is a test ad.";
    float size = rectangle ? r.h * 0.09f : r.h * 0.34f;
    const float room = r.w - 16.0f;
    float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, message).x;
    if (width > room && width > 0.0f) size *= room / width;
    ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, message);
    float top = a.y + tag.y + 2;
    ImVec2 at{a.x + (r.w - ts.x) * 0.5f, top + (b.y - top - ts.y) * 0.5f};
    dl->AddText(font, size, at, rgba(20, 20, 20), message);
}

ImVec2 lo(const adsim::PixelRect& r) { return ImVec2(r.x, r.y); }
ImVec2 hi(const adsim::PixelRect& r) { return ImVec2(r.x + r.w, r.y + r.h); }
bool pointerOver(const adsim::PixelRect& r) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    return r.contains(m.x, m.y);
}

// The "X" every full-screen surface closes by; the sim hit-tests the same rectangle.
void drawCloseButton(ImDrawList* dl, const adsim::PixelRect& r) {
    const bool over = pointerOver(r);
    dl->AddRectFilled(lo(r), hi(r), over ? rgba(90, 95, 110) : rgba(55, 58, 70), 8.0f);
    dl->AddRect(lo(r), hi(r), rgba(255, 255, 255, 120), 8.0f, 0, 1.5f);
    const float m = r.w * 0.3f;
    dl->AddLine(ImVec2(r.x + m, r.y + m), ImVec2(r.x + r.w - m, r.y + r.h - m), rgba(255, 255, 255), 3.0f);
    dl->AddLine(ImVec2(r.x + r.w - m, r.y + m), ImVec2(r.x + m, r.y + r.h - m), rgba(255, 255, 255), 3.0f);
}

void drawFullScreen(adsim::AdSim& sim, ImDrawList* dl, ImVec2 screen) {
    using K = adsim::FullScreenKind;
    const K kind = sim.fullScreen();
    const int W = static_cast<int>(screen.x), H = static_cast<int>(screen.y);
    const float u = screen.y / 720.0f;  // text follows the screen height
    dl->AddRectFilled(ImVec2(0, 0), screen, rgba(15, 20, 35));
    const bool second = kind == K::SecondInterstitial || kind == K::SecondRewarded;
    const bool rewarded = adsim::isRewarded(kind);
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, 48), second ? rgba(120, 40, 160) : rgba(30, 110, 220));
    centredText(dl, ImVec2(0, 0), ImVec2(screen.x, 48),
                second ? "TEST AD - second network" : (rewarded ? "TEST AD - rewarded video" : "TEST AD - interstitial"),
                rgba(255, 255, 255), 30.0f);
    centredText(dl, ImVec2(0, 60), ImVec2(screen.x, screen.y * 0.33f), "This is a simulated test ad.",
                rgba(230, 230, 230), 52.0f * u);
    if (sim.fullScreenClickable()) {
        // The part a tap opens, drawn where the sim hit-tests it.
        const adsim::PixelRect area = adsim::adAreaRect(W, H);
        dl->AddRectFilled(lo(area), hi(area), pointerOver(area) ? rgba(60, 130, 235) : rgba(40, 105, 210), 12.0f);
        centredText(dl, lo(area), hi(area), "Visit the advertiser (test)", rgba(255, 255, 255), 32.0f * u);
    }
    if (rewarded) {
        const float p = sim.rewardedProgress();
        const float x0 = screen.x * 0.1f, x1 = screen.x * 0.9f, y = screen.y * 0.8f;
        dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 16), rgba(60, 60, 70), 8.0f);
        dl->AddRectFilled(ImVec2(x0, y), ImVec2(x0 + (x1 - x0) * p, y + 16), rgba(250, 190, 20), 8.0f);
        const int left = static_cast<int>((1.0f - p) * static_cast<float>(adsim::kRewardedVideoSeconds) + 0.999f);
        if (!sim.rewardEarned())
            centredText(dl, ImVec2(x0, y + 20), ImVec2(x1, y + 50), "Reward in " + std::to_string(left) + " s",
                        rgba(230, 230, 230), 26.0f);
        else
            centredText(dl, ImVec2(x0, y + 20), ImVec2(x1, y + 50), "Reward earned", rgba(250, 190, 20), 26.0f);
    }
    if (sim.fullScreenClosable()) drawCloseButton(dl, adsim::closeButtonRect(W, H));
}

// What a tapped ad opens, standing in for the advertiser's site: plainly a test page.
void drawAdPage(adsim::AdSim& sim, ImDrawList* dl, ImVec2 screen) {
    const int W = static_cast<int>(screen.x), H = static_cast<int>(screen.y);
    const float u = screen.y / 720.0f;
    dl->AddRectFilled(ImVec2(0, 0), screen, rgba(244, 244, 238));
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, 48), rgba(250, 190, 20));
    centredText(dl, ImVec2(0, 0), ImVec2(screen.x, 48), "TEST PAGE - simulated advertiser site", rgba(0, 0, 0), 30.0f);
    centredText(dl, ImVec2(0, screen.y * 0.22f), ImVec2(screen.x, screen.y * 0.40f),
                "You tapped a test " + sim.adPageFrom() + ".", rgba(20, 20, 20), 56.0f * u);
    centredText(dl, ImVec2(0, screen.y * 0.42f), ImVec2(screen.x, screen.y * 0.52f),
                "A real ad would open the advertiser's page here.", rgba(60, 60, 60), 30.0f * u);
    centredText(dl, ImVec2(0, screen.y * 0.52f), ImVec2(screen.x, screen.y * 0.62f),
                "Nothing was opened and nothing was bought.", rgba(60, 60, 60), 30.0f * u);
    centredText(dl, ImVec2(0, screen.y * 0.78f), ImVec2(screen.x, screen.y * 0.88f),
                "Close this page (X, top right) to go back.", rgba(60, 60, 60), 26.0f * u);
    drawCloseButton(dl, adsim::closeButtonRect(W, H));
}

}  // namespace

void adsim::AdSim::guiEnd() {
    if (!frameOpen()) return;
    const int w = Screen::width(), h = Screen::height();
    const ImVec2 screen(static_cast<float>(w), static_cast<float>(h));
    if (covering()) {
        // One window over everything, banners included; a native dialog's window stays above it.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(screen);
        ImGui::SetNextWindowBgAlpha(0.96f);
        ImGui::Begin("##adsim_fullscreen", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRectFullScreen();  // to the screen's very edge, past the window's border
        if (fullScreen() != FullScreenKind::None) drawFullScreen(*this, dl, screen);
        if (adPageShown()) drawAdPage(*this, dl, screen);
        dl->PopClipRect();
        ImGui::End();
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
        ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(W * 0.45f, 0.0f));
        ImGui::Begin((dialog.title + "##native_dialog").c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        if (!dialog.icon.empty()) ImGui::TextDisabled("[%s]", dialog.icon.c_str());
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
        if (ImGui::Button(dialog.positive.c_str())) plugin.press(DialogButton::Positive);
        ImGui::End();
    }
    if (const Toast* t = plugin.currentToast()) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        ImVec2 ts = ImGui::CalcTextSize(t->message.c_str());
        const float pad = 14.0f;
        ImVec2 a{(W - ts.x) * 0.5f - pad, H * 0.82f - pad};
        ImVec2 b{(W + ts.x) * 0.5f + pad, H * 0.82f + ts.y + pad};
        fg->AddRectFilled(a, b, rgba(40, 40, 40, 225), (b.y - a.y) * 0.5f);
        fg->AddText(ImVec2(a.x + pad, a.y + pad), rgba(255, 255, 255), t->message.c_str());
    }
}

}  // namespace rp
