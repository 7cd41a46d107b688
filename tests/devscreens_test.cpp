// The two developer screens: their button grids from the screen size, and what a press asks
// of the dialog plugin and the ad manager.
#include <gtest/gtest.h>

#include "ads_world.h"
#include "devscreens/demo_scene.h"
#include "devscreens/gui_manager.h"
#include "sdks/dialog_plugin.h"
#include "engine/device.h"
#include "engine/gui.h"
#include "backends/ui/ui_module.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

using Screens = EngineFixture;

// A press and release at the centre of the GUI button with that label, within one frame.
void clickGui(Engine& e, const std::string& label) {
    // The ASSERT ends only this helper, not the test that called it, so a missing button is
    // reported here and the caller carries on with its own checks.
    const GUI::ButtonRecord* b = GUI::findButton(label);
    ASSERT_NE(b, nullptr) << label;
    // The centre is copied out before the frame starts, so the input lambda does not depend on the
    // record while a new GUI pass is running.
    Vec2 c = b->rect.center();
    e.runFrame([&] {
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
}

// Four separate EXPECTs, so one failing button shows every coordinate that is off, each with its
// label.
void expectRect(const GUI::ButtonRecord& b, Rect want) {
    EXPECT_FLOAT_EQ(b.rect.x, want.x) << b.label;
    EXPECT_FLOAT_EQ(b.rect.y, want.y) << b.label;
    EXPECT_FLOAT_EQ(b.rect.w, want.w) << b.label;
    EXPECT_FLOAT_EQ(b.rect.h, want.h) << b.label;
}

// The smallest scene the dialog screen works in: one object carries the plugin binding, the other
// draws the buttons and reacts to them.
const char* kDialogScene = R"({"objects": [
    {"name": "DialogPlugin", "components": [{"type": "DialogPluginBinding"}]},
    {"name": "GuiManager", "components": [{"type": "GuiManager"}]}]})";

}  // namespace

TEST_F(Screens, DialogScreenGridFollowsTheScreenSize) {
    // The expected sizes fit half the width less 20 and a fifth of the height, both cut to whole
    // pixels. The odd sizes prove the cut: 801 / 2 gives 400, so 380 and not 380.5, and 479 / 5
    // gives 95 and not 95.8.
    struct Case {
        int w, h;
        float bw, bh;
    } cases[] = {{1280, 720, 620.0f, 144.0f}, {1000, 501, 480.0f, 100.0f}, {801, 479, 380.0f, 95.0f}};
    AdsWorld world;
    ASSERT_TRUE(world.openScene("Dialog Test", kDialogScene));
    for (const auto& c : cases) {
        headlessDevice().setSize(c.w, c.h);
        world.frames(1);  // the new size is measured in this frame's update, before its GUI pass
        const auto& pass = GUI::lastPass();
        // Fatal, because the lines below index the pass up to 4.
        ASSERT_EQ(pass.size(), 5u);
        const float W = c.bw, H = c.bh;
        // Two columns with a 10-pixel margin and gap. At 1280 × 720 the second column starts at
        // 640, the second row at 164 and the lone fifth button at 318.
        expectRect(pass[0], {10, 10, W, H});
        expectRect(pass[1], {W + 20, 10, W, H});
        expectRect(pass[2], {10, H + 20, W, H});
        expectRect(pass[3], {W + 20, H + 20, W, H});
        expectRect(pass[4], {10, 2 * H + 30, W, H});
        EXPECT_EQ(pass[4].label, "Dialog Box With Three Buttons");
        EXPECT_EQ(pass[0].color, Vec4(1.0f));
    }
}

TEST_F(Screens, DialogScreenButtonsOpenTheirToastsAndDialogs) {
    AdsWorld world;
    ASSERT_TRUE(world.openScene("Dialog Test", kDialogScene));
    world.frames(1);
    DialogPlugin& plugin = DialogPlugin::get();

    clickGui(*world.engine, "Short Toast");
    ASSERT_NE(plugin.currentToast(), nullptr);
    EXPECT_EQ(plugin.currentToast()->message, "Test Message");
    EXPECT_DOUBLE_EQ(plugin.currentToast()->duration, DialogPlugin::kShortToastSeconds);
    // Outlasts the short toast, so the toast found after the next click is the long one and not a
    // leftover.
    world.advance(DialogPlugin::kShortToastSeconds + 0.2);
    clickGui(*world.engine, "Long Toast");
    ASSERT_NE(plugin.currentToast(), nullptr);
    EXPECT_DOUBLE_EQ(plugin.currentToast()->duration, DialogPlugin::kLongToastSeconds);

    struct Case {
        const char* label;
        int buttons;
        // An empty string means the dialog must carry no such text: one button leaves negative,
        // neutral and icon empty.
        const char *positive, *negative, *neutral, *icon, *tag;
    } cases[] = {
        {"Dialog Box With One Button", 1, "OK", "", "", "", "Tag 001"},
        {"Dialog Box With Two Buttons", 2, "Yes", "No", "", "test_dialog_icon", "Tag 002"},
        {"Dialog Box With Three Buttons", 3, "Yes", "No", "Neutral", "test_dialog_icon", "Tag 003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        clickGui(*world.engine, c.label);
        const DialogRequest* d = plugin.currentDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->buttons, c.buttons);
        EXPECT_EQ(d->title, "Test Title");
        EXPECT_EQ(d->message, "Test Message");
        EXPECT_EQ(d->positive, c.positive);
        EXPECT_EQ(d->negative, c.negative);
        EXPECT_EQ(d->neutral, c.neutral);
        EXPECT_EQ(d->icon, c.icon);
        EXPECT_EQ(d->tag, c.tag);
        // Pressing closes the dialog, so each case starts with none open. The request is read
        // before this, not after.
        EXPECT_TRUE(plugin.press(DialogButton::Positive));
        EXPECT_EQ(plugin.currentDialog(), nullptr);
    }
}

TEST_F(Screens, DialogScreenWithoutThePluginBindingDoesNothing) {
    AdsWorld world;
    // Only the button screen is in this scene. The clicks still find their buttons, so what is
    // tested is that a press has no effect, not that the screen is blank.
    ASSERT_TRUE(world.openScene("Bare", R"({"objects": [{"name": "G", "components": [{"type": "GuiManager"}]}]})"));
    world.frames(1);
    clickGui(*world.engine, "Short Toast");
    clickGui(*world.engine, "Dialog Box With One Button");
    EXPECT_EQ(DialogPlugin::get().currentToast(), nullptr);
    EXPECT_EQ(DialogPlugin::get().currentDialog(), nullptr);
}

TEST_F(Screens, AdScreenLaysOutNineButtonsFromTheScreenAndSetsTheSharedFontSize) {
    AdsWorld world;
    headlessDevice().setSize(1920, 1080);
    ASSERT_TRUE(world.engine->openScene("Ad Test"));
    world.frames(1);
    const auto& pass = GUI::lastPass();
    const char* labels[] = {"Request\nBanner",      "Hide\nBanner",        "Request\nInterstitial",
                            "Show\nInterstitial",   "Destroy\nInterstitial", "Request\nRewarded Ad",
                            "Show\nRewarded Ad",    "Request\nChartboost", "Show\nChartBoost"};
    // At 1080 high the rows start at 5% (54) and step by 17.5% (189). Five buttons fill the left
    // column and the other four start again from the top at the right, so button 5 is at row 54.
    const float rows[] = {54, 243, 432, 621, 810};
    ASSERT_EQ(pass.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(pass[i].label, labels[i]);
        expectRect(pass[i], {i < 5 ? 192.0f : 1056.0f, rows[i % 5], 672, 162});
        // 1920 × 0.035 = 67.2, truncated.
        EXPECT_EQ(pass[i].fontSize, 67);
    }
    // Resized with the scene still open: the font size has to follow on the next frame, not just
    // at load.
    headlessDevice().setSize(1280, 720);
    world.frames(1);
    EXPECT_EQ(GUI::buttonFontSize(), 44);  // 1280 × 0.035 = 44.8, truncated
    EXPECT_EQ(GUI::lastPass()[0].fontSize, 44);
}

TEST_F(Screens, AdScreenRewardedButtonBeforeAnyLoadShowsTheToastAndLoadsAgain) {
    AdsWorld world(0.1, 5.0);  // loads take longer than the test
    ASSERT_TRUE(world.engine->openScene("Ad Test"));
    world.frames(2);
    // Loads begun while the scene opened are already in this count, so the check below sees only
    // the one the press adds.
    int loads = world.sim->loadsStarted();
    clickGui(*world.engine, "Show\nRewarded Ad");
    EXPECT_NE(DialogPlugin::get().currentToast(), nullptr);
    EXPECT_EQ(world.sim->loadsStarted(), loads + 1);
}
