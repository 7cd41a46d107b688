// Drawing of the simulated ads, toasts and dialogs through the overlay painter, in the GUI
// pass after every component's OnGUI. Nothing is drawn outside that pass (a run without the
// UI module); the pointer reaches the ads through the sim's pointer layer, not the painter.
#include <algorithm>
#include <string>

#include "engine/device.h"
#include "engine/overlay_painter.h"
#include "sdks/ad_sim.h"
#include "sdks/dialog_plugin.h"

namespace rp {
namespace {

using overlay::Canvas;
using overlay::rgba;

// `size` in pixels, shrunk until the line fits the box's width.
void centredText(Canvas& c, Vec2 min, Vec2 max, const std::string& text, overlay::Color col, float size) {
    const float room = max.x - min.x - 16.0f;
    const float width = c.measure(size, text).x;
    if (width > room && width > 0.0f && room > 0.0f) size *= room / width;
    Vec2 ts = c.measure(size, text);
    Vec2 at{min.x + (max.x - min.x - ts.x) * 0.5f, min.y + (max.y - min.y - ts.y) * 0.5f};
    c.text(at, size, col, text);
}

// A clearly marked test ad in a rectangle. Text is sized from the ad's own height and
// shrunk to its width, so a small banner stays readable and nothing spills out of it.
void drawBanner(Canvas& c, const adsim::PixelRect& r, bool rectangle) {
    Vec2 a{r.x, r.y}, b{r.x + r.w, r.y + r.h};
    c.fillRect(a, b, rgba(250, 250, 245));
    c.strokeRect(a, b, rgba(30, 110, 220), 0.0f, 2.0f);
    const float tagSize = std::max(10.0f, std::min(r.h * 0.26f, 22.0f));
    Vec2 tag = c.measure(tagSize, "Test Ad");
    c.fillRect(a, Vec2(a.x + tag.x + 8, a.y + tag.y + 2), rgba(250, 190, 20));
    c.text(Vec2(a.x + 4, a.y + 1), tagSize, rgba(0, 0, 0), "Test Ad");
    const char* message = rectangle ? "Nice job! This is a 300x250 test ad." : "Nice job! This is a test ad.";
    float size = rectangle ? r.h * 0.09f : r.h * 0.34f;
    const float room = r.w - 16.0f;
    float width = c.measure(size, message).x;
    if (width > room && width > 0.0f) size *= room / width;
    Vec2 ts = c.measure(size, message);
    float top = a.y + tag.y + 2;
    Vec2 at{a.x + (r.w - ts.x) * 0.5f, top + (b.y - top - ts.y) * 0.5f};
    c.text(at, size, rgba(20, 20, 20), message);
}

Vec2 lo(const adsim::PixelRect& r) { return Vec2(r.x, r.y); }
Vec2 hi(const adsim::PixelRect& r) { return Vec2(r.x + r.w, r.y + r.h); }

// The "X" every full-screen surface closes by; the sim hit-tests the same rectangle.
void drawCloseButton(Canvas& c, const adsim::PixelRect& r, bool over) {
    c.fillRect(lo(r), hi(r), over ? rgba(90, 95, 110) : rgba(55, 58, 70), 8.0f);
    c.strokeRect(lo(r), hi(r), rgba(255, 255, 255, 120), 8.0f, 1.5f);
    const float m = r.w * 0.3f;
    c.line(Vec2(r.x + m, r.y + m), Vec2(r.x + r.w - m, r.y + r.h - m), rgba(255, 255, 255), 3.0f);
    c.line(Vec2(r.x + r.w - m, r.y + m), Vec2(r.x + m, r.y + r.h - m), rgba(255, 255, 255), 3.0f);
}

void drawFullScreen(adsim::AdSim& sim, Canvas& c, Vec2 screen, Vec2 pointer) {
    using K = adsim::FullScreenKind;
    const K kind = sim.fullScreen();
    const int W = static_cast<int>(screen.x), H = static_cast<int>(screen.y);
    const float u = screen.y / 720.0f;  // text follows the screen height
    c.fillRect(Vec2(0, 0), screen, rgba(15, 20, 35));
    const bool second = kind == K::SecondInterstitial || kind == K::SecondRewarded;
    const bool rewarded = adsim::isRewarded(kind);
    c.fillRect(Vec2(0, 0), Vec2(screen.x, 48), second ? rgba(120, 40, 160) : rgba(30, 110, 220));
    centredText(c, Vec2(0, 0), Vec2(screen.x, 48),
                second ? "TEST AD - second network" : (rewarded ? "TEST AD - rewarded video" : "TEST AD - interstitial"),
                rgba(255, 255, 255), 30.0f);
    centredText(c, Vec2(0, 60), Vec2(screen.x, screen.y * 0.33f), "This is a simulated test ad.",
                rgba(230, 230, 230), 52.0f * u);
    if (sim.fullScreenClickable()) {
        // The part a tap opens, drawn where the sim hit-tests it.
        const adsim::PixelRect area = adsim::adAreaRect(W, H);
        const bool over = area.contains(pointer.x, pointer.y);
        c.fillRect(lo(area), hi(area), over ? rgba(60, 130, 235) : rgba(40, 105, 210), 12.0f);
        centredText(c, lo(area), hi(area), "Visit the advertiser (test)", rgba(255, 255, 255), 32.0f * u);
    }
    if (rewarded) {
        const float p = sim.rewardedProgress();
        const float x0 = screen.x * 0.1f, x1 = screen.x * 0.9f, y = screen.y * 0.8f;
        c.fillRect(Vec2(x0, y), Vec2(x1, y + 16), rgba(60, 60, 70), 8.0f);
        c.fillRect(Vec2(x0, y), Vec2(x0 + (x1 - x0) * p, y + 16), rgba(250, 190, 20), 8.0f);
        const int left = static_cast<int>((1.0f - p) * static_cast<float>(adsim::kRewardedVideoSeconds) + 0.999f);
        if (!sim.rewardEarned())
            centredText(c, Vec2(x0, y + 20), Vec2(x1, y + 50), "Reward in " + std::to_string(left) + " s",
                        rgba(230, 230, 230), 26.0f);
        else
            centredText(c, Vec2(x0, y + 20), Vec2(x1, y + 50), "Reward earned", rgba(250, 190, 20), 26.0f);
    }
    if (sim.fullScreenClosable()) {
        const adsim::PixelRect close = adsim::closeButtonRect(W, H);
        drawCloseButton(c, close, close.contains(pointer.x, pointer.y));
    }
}

// What a tapped ad opens, standing in for the advertiser's site: plainly a test page.
void drawAdPage(adsim::AdSim& sim, Canvas& c, Vec2 screen, Vec2 pointer) {
    const int W = static_cast<int>(screen.x), H = static_cast<int>(screen.y);
    const float u = screen.y / 720.0f;
    c.fillRect(Vec2(0, 0), screen, rgba(244, 244, 238));
    c.fillRect(Vec2(0, 0), Vec2(screen.x, 48), rgba(250, 190, 20));
    centredText(c, Vec2(0, 0), Vec2(screen.x, 48), "TEST PAGE - simulated advertiser site", rgba(0, 0, 0), 30.0f);
    centredText(c, Vec2(0, screen.y * 0.22f), Vec2(screen.x, screen.y * 0.40f),
                "You tapped a test " + sim.adPageFrom() + ".", rgba(20, 20, 20), 56.0f * u);
    centredText(c, Vec2(0, screen.y * 0.42f), Vec2(screen.x, screen.y * 0.52f),
                "A real ad would open the advertiser's page here.", rgba(60, 60, 60), 30.0f * u);
    centredText(c, Vec2(0, screen.y * 0.52f), Vec2(screen.x, screen.y * 0.62f),
                "Nothing was opened and nothing was bought.", rgba(60, 60, 60), 30.0f * u);
    centredText(c, Vec2(0, screen.y * 0.78f), Vec2(screen.x, screen.y * 0.88f),
                "Close this page (X, top right) to go back.", rgba(60, 60, 60), 26.0f * u);
    const adsim::PixelRect close = adsim::closeButtonRect(W, H);
    drawCloseButton(c, close, close.contains(pointer.x, pointer.y));
}

}  // namespace

void adsim::AdSim::guiEnd() {
    overlay::Painter* painter = overlay::painter();
    if (!painter) return;
    const int w = Screen::width(), h = Screen::height();
    const Vec2 screen(static_cast<float>(w), static_cast<float>(h));
    const Vec2 pointer = painter->pointer();
    if (covering()) {
        // One window over everything, banners included; a native dialog's window stays above it.
        painter->covering("adsim_fullscreen", 0.96f, [&](Canvas& c) {
            if (fullScreen() != FullScreenKind::None) drawFullScreen(*this, c, screen, pointer);
            if (adPageShown()) drawAdPage(*this, c, screen, pointer);
        });
        return;
    }
    Canvas& fg = painter->foreground();
    for (auto& v : liveBanners()) {
        if (!v->visible()) continue;
        drawBanner(fg, bannerRect(v->size(), v->position(), w, h), v->size() == mobileads::AdSize::MediumRectangle());
    }
}

void DialogModule::guiEnd() {
    overlay::Painter* painter = overlay::painter();
    if (!painter) return;
    DialogPlugin& plugin = DialogPlugin::get();
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    if (const DialogRequest* d = plugin.currentDialog()) {
        const DialogRequest dialog = *d;  // a press takes it off the queue
        overlay::DialogBox box{dialog.title, "native_dialog", dialog.icon, dialog.message, {}, {W * 0.5f, H * 0.5f},
                               W * 0.45f};
        // Android order: neutral on the left, then negative, then positive.
        std::vector<DialogButton> order;
        if (dialog.buttons >= 3) order.push_back(DialogButton::Neutral);
        if (dialog.buttons >= 2) order.push_back(DialogButton::Negative);
        order.push_back(DialogButton::Positive);
        for (DialogButton b : order)
            box.buttons.push_back(b == DialogButton::Neutral    ? dialog.neutral
                                  : b == DialogButton::Negative ? dialog.negative
                                                                : dialog.positive);
        if (int pressed = painter->dialog(box); pressed >= 0) plugin.press(order[static_cast<size_t>(pressed)]);
    }
    if (const Toast* t = plugin.currentToast()) {
        Canvas& fg = painter->foreground();
        Vec2 ts = fg.measure(0.0f, t->message);
        const float pad = 14.0f;
        Vec2 a{(W - ts.x) * 0.5f - pad, H * 0.82f - pad};
        Vec2 b{(W + ts.x) * 0.5f + pad, H * 0.82f + ts.y + pad};
        fg.fillRect(a, b, rgba(40, 40, 40, 225), (b.y - a.y) * 0.5f);
        fg.text(Vec2(a.x + pad, a.y + pad), 0.0f, rgba(255, 255, 255), t->message);
    }
}

}  // namespace rp
