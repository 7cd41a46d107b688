// The three screens of the "Main Menu" scene, driven through the real scene file the way a
// player drives them: buttons pressed, frames run, the store and the widgets checked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ads/ads_plugin_script.h"
#include "core/catalogue.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "menus/level_tile_row.h"
#include "menus/levelselection.h"
#include "menus/main_menu.h"
#include "menus/turntable.h"
#include "menus/vehicle_selection.h"
#include "sdks/ad_sim.h"
#include "sdks/mobile_ads.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "backends/ui/ui_module.h"
#include "tests/engine_fixture.h"

namespace {

using rp::PlayerPrefs::GetInt;
using rp::PlayerPrefs::SetInt;

// Both addresses are compared whole with what the device was asked to open, so the two must differ
// from each other: that is how the tests tell the rating page from the developer's page.
constexpr const char* kStoreUrl = "https://store.test/ramprider";
constexpr const char* kDeveloperUrl = "https://store.test/maker";
// The log text that stands for one interstitial asked for. count() compares whole lines with it,
// so a change to the ad manager's wording makes the counts read 0; adsReport() is there to notice
// that first.
constexpr const char* kNotReady = "Interstitial is not ready yet";

// A level scene small enough to load in tests: one object to tell it arrived.
std::string levelSceneText() { return R"({"objects": [{"name": "Marker"}]})"; }

// Runs the real menu scene without a window. A test fills the store, calls start(), then presses
// buttons and lets time pass. Tests with several cases repeat that with engine.reset() at the end
// of a case and PlayerPrefs::DeleteAll() before the next, because scripts act on the store as soon
// as the scene opens and leave their counters in it.
class MenusTest : public EngineFixture {
public:
    void SetUp() override {
        rp::Settings::set("store_url", kStoreUrl);
        rp::Settings::set("developer_url", kDeveloperUrl);
    }

    // Opens the menu scene and runs one frame. Store contents that should affect the first arrival
    // must be written before this call, since opening the scene already runs the menu's activation
    // steps and moves the rate prompt's counter on. Only levels 1 to levelCount() get a stand-by
    // scene text; AMissingLevelSceneLeavesTheMenuUsable relies on the number after the last having
    // none.
    void start(double frameTime = 1.0 / 60.0) {
        rp::EngineConfig cfg;
        cfg.frameTime = frameTime;
        cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
        makeEngine(cfg);
        for (int n = 1; n <= catalogue::levelCount(); ++n) engine->registerSceneText(sceneload::levelSceneName(n), levelSceneText());
        ASSERT_TRUE(engine->openScene(scenes::MainMenu));
        frame();
    }

    // Keys set between frames count as this frame's events; the per-frame part of the input
    // ends with the frame, as the app's input step ends it.
    void frame(const std::function<void()>& input = {}) override {
        // The per-frame input is ended after the engine's frame, not before it: a key set between
        // two calls would otherwise lose its "just pressed" state before any script saw it. A key
        // that is still held stays down across calls until a test sets it to false.
        engine->runFrame(input);
        rp::Input::beginFrame();
    }

    // A wrong path is recorded as a failure but the test goes on with a null pointer, which
    // shown() and press() check before use. Tests ask for hidden panels through this as well, so
    // the lookup has to reach inactive objects.
    rp::GameObject* find(const std::string& path) {
        rp::GameObject* o = engine->findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Looks at the whole chain of parents, so an active button inside a hidden panel counts as
    // hidden. A path that does not exist gives false and also fails the test through find(), so an
    // EXPECT_FALSE on a misspelt path does not pass quietly.
    bool shown(const std::string& path) {
        rp::GameObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // A pointer release over the button, in the frame's input phase.
    void press(const std::string& path) {
        // Calls the button itself instead of casting a ray from a pointer position, so a button
        // lying under an open dialog can still be pressed; only its being active is required. Each
        // press uses up one frame, which counts towards any wait it starts. The ASSERTs leave this
        // helper only, and the test then carries on with the failure recorded.
        rp::GameObject* o = find(path);
        ASSERT_NE(o, nullptr);
        auto* b = o->GetComponent<rp::Button>();
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is hidden";
        frame([b] { b->Press(); });
    }
    // The progress bar's own value, readable while the loading panel is hidden too; the hand-over
    // test uses that to see the bar back at 0 after the switch.
    float bar() { return find("Canvas/Loading/Bar")->GetComponent<rp::ProgressBar>()->value(); }
    // Counts the sounds of one name in the list of everything played so far. The list grows until
    // clearPlayedSounds() is called, so tests clear it just before the action whose sounds they
    // count.
    int clicks(const std::string& clip = "click") {
        int n = 0;
        for (auto& s : rp::playedSounds())
            if (s.clip == clip) ++n;
        return n;
    }
    std::string textAt(const std::string& path) { return find(path)->GetComponent<rp::Text>()->text; }

    // These three look the component up again at each call. A pointer kept by a test is good only
    // for the scene it came from: opening another scene or calling start() again brings new
    // objects, and after a level has loaded levels() may have nothing to return.
    MainMenu* menu() { return engine->findComponent<MainMenu>(); }
    VehicleSelection* showroom() { return engine->findComponent<VehicleSelection>(); }
    Levelselection* levels() { return engine->findComponent<Levelselection>(); }

    // Runs the main menu's activation steps again, as the showroom's Back does.
    void reactivateMenu() {
        // No frame runs between the two calls, so the arrival's effect on the dialog and on the
        // store can be checked straight after, with no time passed for animations or waits.
        find(MENU)->SetActive(false);
        find(MENU)->SetActive(true);
    }
    // The hand-over from the main menu takes 2 s; the 0.05 s on top is three frames at 60 a
    // second, so that the switch is surely over when the test goes on.
    void enterShowroom() {
        press("Canvas/MainMenu/Play");
        advance(2.05);
        ASSERT_TRUE(shown(VS));
    }
    // Goes by way of the showroom, because its Next button is what brings the level selection up.
    // The bike shown must be unlocked for that, which the first one is after a first entry. The
    // wait here is 1 s and the same small margin.
    void enterLevels() {
        enterShowroom();
        press("Canvas/VehicleSelection/Next");
        advance(1.05);
        ASSERT_TRUE(shown(LS));
    }
    // Asks for an interstitial, as the start-up scene does; with no ad network running in
    // the test it never loads, so every ShowInterstitial answers with a log line that the
    // tests count. False when the ad manager does not report that way.
    bool adsReport() {
        // The probe's own line goes into a capture that ends with this function. Tests make theirs
        // afterwards, so the probe does not add to their count. Without this check a count of 0
        // could mean either that no interstitial was asked for or that the manager says nothing
        // when it is.
        auto* a = AdsPluginScript::Instance();
        if (!a) return false;
        a->RequestInterstitial();
        rp::log::Capture c;
        a->ShowInterstitial();
        return c.contains(kNotReady);
    }
    static int count(const rp::log::Capture& c, const std::string& line) {
        int n = 0;
        for (auto& l : c.lines())
            if (l == line) ++n;
        return n;
    }

    // The objects that carry the screens' scripts, separate from the panels under "Canvas" that
    // carry the widgets. A hand-over has to switch both, which is why several tests look at the
    // controller and at the panel.
    static constexpr const char* MENU = "MainMenuController";
    static constexpr const char* VS = "VehicleSelectionController";
    static constexpr const char* LS = "LevelSelectionController";
};

// ---- main menu ------------------------------------------------------------------------------

TEST_F(MenusTest, SceneOpensOnTheMainMenuAlone) {
    // Covers the scene as it is saved as well as the first activation: a dialog left active in the
    // scene file, or the showroom's and level selection's scripts running too early, fails here.
    start();
    EXPECT_TRUE(shown("Canvas/MainMenu"));
    EXPECT_TRUE(shown(MENU));
    for (const char* hidden : {"Canvas/VehicleSelection", "Canvas/LevelSelection", "Canvas/Loading", "Canvas/RateUsDialog",
                               "Canvas/ExitDialog", "Canvas/UnlockDialog", "Canvas/InsufficientCash", "Canvas/LockDialog", VS, LS})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_EQ(rp::headlessDevice().sleepTimeout, rp::Screen::kNeverSleep);
    ASSERT_NE(menu(), nullptr);
    // Both dialogs are hidden at this point, so the menu must have found the animators on inactive
    // objects. Later and Close use them to start the leaving animation.
    EXPECT_TRUE(menu()->anim && menu()->animrate) << "the dialogs' animators are looked up when created";
}

// Works in screen pixels at the default window size: the rectangles of the titles against the ad
// banner's, then points on the bike projected through the main camera against the widgets'
// rectangles.
TEST_F(MenusTest, TitlesClearTheBannerAndTheShowroomBikeShowsBesideTheButtons) {
    start();
    const rp::adsim::PixelRect banner =
        rp::adsim::bannerRect(rp::mobileads::AdSize::Banner(), rp::mobileads::AdPosition::TopRight, rp::Screen::width(),
                                rp::Screen::height());
    // Both comparisons are strict, so rectangles that merely touch do not overlap: one ending at x
    // = 100 and one beginning at x = 100 are apart.
    auto overlaps = [](rp::Rect a, const rp::adsim::PixelRect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (const char* title : {"Canvas/MainMenu/Title", "Canvas/MainMenu/Subtitle", "Canvas/VehicleSelection/Title",
                              "Canvas/LevelSelection/Title"})
        EXPECT_FALSE(overlaps(rp::ui::screenRect(*find(title)), banner)) << title;
    // The turning bike, from its wheels to the rider's head, is in view beside the buttons.
    rp::Camera* cam = rp::Camera::main();
    ASSERT_NE(cam, nullptr);
    rp::GameObject* bike = find("Showroom/Bike1");
    // Heights above the bike's position, in metres. Each sample has to land inside the window and
    // outside the three buttons and the title.
    for (float up : {0.3f, 0.8f, 1.4f}) {
        rp::Vec3 p = cam->worldToScreenPoint(bike->position() + rp::Vec3(0.0f, up, 0.0f), rp::Screen::width(), rp::Screen::height());
        // The depth is checked before the screen position because a point behind the camera can
        // also project to coordinates inside the window.
        ASSERT_GT(p.z, 0.0f);
        EXPECT_TRUE(p.x > 0 && p.x < rp::Screen::width() && p.y > 0 && p.y < rp::Screen::height()) << up;
        for (const char* b : {"Canvas/MainMenu/Play", "Canvas/MainMenu/Rate", "Canvas/MainMenu/MoreGames", "Canvas/MainMenu/Title"})
            EXPECT_FALSE(rp::ui::screenRect(*find(b)).contains({p.x, p.y})) << b << " covers the bike at " << up << " m";
    }
}

// At every window size from 800x480 to 1920x1080, narrow and wide, the top-right banner covers
// no title and no button of the three screens, and where the header moves under it, nothing
// of the header covers what stands beneath.
TEST_F(MenusTest, TheBannerCoversNoTitleAndNoButtonAtAnySize) {
    const std::pair<int, int> sizes[] = {{800, 480},  {960, 540},  {960, 720},  {1024, 768}, {1280, 720},
                                         {1280, 768}, {1280, 800}, {1280, 1024}, {1366, 768}, {1600, 900},
                                         {1920, 1080}, {800, 1080}, {1920, 480}};
    // Rectangles without width or height are left out, since a widget that takes no room covers
    // nothing, though the edge comparisons alone could report one lying inside another as an
    // overlap.
    auto overlaps = [](rp::Rect a, rp::Rect b) {
        return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
               b.y < a.y + a.h;
    };
    // Every button shown under `panel`, by path.
    std::function<void(rp::GameObject&, const std::string&, std::vector<std::string>&)> buttons =
        [&](rp::GameObject& o, const std::string& path, std::vector<std::string>& out) {
            // Stops at a hidden object and skips everything under it, so only buttons a player
            // could see at this moment are gathered. The paths are made from object names and are
            // looked up again by find() later.
            if (!o.activeInHierarchy()) return;
            if (o.GetComponent<rp::Button>()) out.push_back(path);
            for (const auto& c : o.children()) buttons(*c, path + "/" + c->name(), out);
        };
    // Two rules for one panel: nothing in `things`, nor any button found under the panel, may meet
    // the banner; and no part of `header` may meet anything in `beneath`. The second catches a
    // header that moves clear of the banner only to land on the content below it.
    auto check = [&](const std::string& panel, std::vector<std::string> things, const std::vector<std::string>& header,
                     const std::vector<std::string>& beneath) {
        SCOPED_TRACE(panel);
        const auto a = rp::adsim::bannerRect(rp::mobileads::AdSize::Banner(), rp::mobileads::AdPosition::TopRight,
                                             rp::Screen::width(), rp::Screen::height());
        const rp::Rect banner{a.x, a.y, a.w, a.h};
        buttons(*find(panel), panel, things);
        for (const auto& t : things) {
            if (!shown(t)) continue;
            EXPECT_FALSE(overlaps(rp::ui::screenRect(*find(t)), banner)) << t << " under the banner";
        }
        for (const auto& h : header)
            for (const auto& b : beneath) {
                // The tiles and the badges are passed whether or not they show in this layout; a
                // hidden one keeps a rectangle but covers nothing on screen.
                if (!shown(b)) continue;
                EXPECT_FALSE(overlaps(rp::ui::screenRect(*find(h)), rp::ui::screenRect(*find(b)))) << h << " over " << b;
            }
    };
    const std::string vs = "Canvas/VehicleSelection", ls = "Canvas/LevelSelection";
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // With the store kept, the rate prompt's counter would run on from size to size and the
        // third one would open with the dialog up. The window size is set before start(), so the
        // scene is laid out for it from its first frame.
        rp::PlayerPrefs::DeleteAll();
        rp::headlessDevice().setSize(w, h);
        start();
        check("Canvas/MainMenu", {"Canvas/MainMenu/Title", "Canvas/MainMenu/Subtitle"}, {}, {});
        enterShowroom();
        // The second bike is locked: its badge shows too.
        press(vs + "/Right");
        advance(0.5);
        ASSERT_TRUE(shown(vs + "/Lock"));
        check(vs, {vs + "/Title"}, {vs + "/Title", vs + "/Back"},
              {vs + "/Info2", vs + "/Bank", vs + "/Lock"});
        press(vs + "/Left");
        advance(0.5);
        press(vs + "/Next");
        advance(1.05);
        ASSERT_TRUE(shown(ls));
        advance(0.5);
        std::vector<std::string> tiles;
        for (int n = 1; n <= catalogue::levelCount(); ++n) tiles.push_back(ls + "/Grid/Level" + std::to_string(n));
        check(ls, {ls + "/Title"}, {ls + "/Title", ls + "/Back"}, tiles);
        // Wide again: the header back where the scene has it.
        rp::headlessDevice().setSize(1280, 720);
        // Widens the window of the running scene instead of starting again, so this checks that a
        // header moved for a narrow window is put back, not merely that a new scene opens with it
        // in place.
        frames(2);
        EXPECT_FLOAT_EQ(rp::ui::screenRect(*find(ls + "/Title")).y, 14.0f);
        engine.reset();
    }
    rp::headlessDevice().setSize(1280, 720);
}

// The counter reads 1 when missing, the prompt appears when it is a multiple of three, and each
// arrival then adds one. Seven arrivals on a fresh store see 1 to 7, so the third and the sixth
// prompt and 8 is left behind. Starting from 5, the second arrival sees 6 and prompts.
TEST_F(MenusTest, RatePromptCadence) {
    struct Case {
        const char* name;
        // Runs before start(), since opening the scene is itself the first arrival.
        std::function<void()> before;  // store contents before the first activation
        bool dialogShownBefore;        // the dialog's state before each activation
        std::vector<bool> shownAfter;  // per activation
        int counterAfter;
    };
    // The rated value has three outcomes: 0 or missing follows the counter, 1 hides the dialog,
    // and anything else leaves it as it was. That is why value 2 keeps a shown dialog up and value
    // -1 stays hidden even when the counter reaches 3. The counter rises in all of these cases, so
    // four arrivals of a rated player end at 5.
    const std::vector<Case> cases = {
        {"fresh install: every third arrival", [] {}, false, {false, false, true, false, false, true, false}, 8},
        {"missing counter reads 1, not 0", [] { SetInt(keys::AlreadyRated, 0); }, false, {false, false, true}, 4},
        {"counter carried over", [] { SetInt(keys::ShowRateDialog, 5); }, false, {false, true, false}, 8},
        {"rated: hidden at every arrival", [] { SetInt(keys::AlreadyRated, 1); }, true, {false, false, false, false}, 5},
        {"odd rated value, shown: left shown", [] { SetInt(keys::AlreadyRated, 2); }, true, {false, true, true}, 4},
        {"odd rated value, hidden: never shown", [] { SetInt(keys::AlreadyRated, -1); }, false, {false, false, false}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::PlayerPrefs::DeleteAll();
        c.before();
        start();
        std::vector<bool> got;
        for (size_t i = 0; i < c.shownAfter.size(); ++i) {
            // The first arrival was start(), which finds the dialog as the scene has it: hidden.
            // From the second on, the dialog is put into the case's state first, to tell "hides
            // it" from "leaves it alone". This is why the case with rated value 2 expects false
            // once and true afterwards.
            if (i > 0) {
                find("Canvas/RateUsDialog")->SetActive(c.dialogShownBefore);
                reactivateMenu();
            }
            got.push_back(shown("Canvas/RateUsDialog"));
            // The dialog the last arrival showed is closed before the next one, as the player would.
            find("Canvas/RateUsDialog")->SetActive(c.dialogShownBefore);
        }
        EXPECT_EQ(got, c.shownAfter);
        EXPECT_EQ(GetInt(keys::ShowRateDialog), c.counterAfter);
        engine.reset();
    }
}

// Presses each button with the dialog open and looks twice, right after the press and 1.1 s later,
// because RateNow closes the dialog at once while Later leaves it up for its animation. The two
// main menu buttons do not touch the dialog, and Later is the one without a click sound.
TEST_F(MenusTest, RateButtonsRecordTheRatingAndOpenTheStore) {
    struct Case {
        const char* button;  // path of the button
        bool rated;
        const char* url;     // nullptr: none opened
        bool dialogAfter;    // right after the press
        bool dialogLater;    // 1.1 s later
        int clicks;
    };
    const std::vector<Case> cases = {
        {"Canvas/RateUsDialog/Box/RateNow", true, kStoreUrl, false, false, 1},
        {"Canvas/MainMenu/Rate", true, kStoreUrl, true, true, 1},
        {"Canvas/RateUsDialog/Box/Later", false, nullptr, true, false, 0},
        {"Canvas/MainMenu/MoreGames", false, kDeveloperUrl, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        rp::PlayerPrefs::DeleteAll();
        // The device's list of opened addresses is not part of the engine, so resetting the engine
        // between cases does not empty it.
        rp::headlessDevice().openedURLs.clear();
        start();
        // Opened by a direct call because a fresh store would not prompt on the first arrival, and
        // press() refuses a button inside a hidden dialog. The sounds are cleared after it, so
        // only the button's own are counted.
        menu()->ShowRateDialog();
        rp::clearPlayedSounds();
        press(c.button);
        EXPECT_EQ(GetInt(keys::AlreadyRated), c.rated ? 1 : 0);
        std::vector<std::string> urls;
        if (c.url) urls.push_back(c.url);
        // Compares the whole list, so a button that opens its page twice, or a second page
        // besides, fails too.
        EXPECT_EQ(rp::headlessDevice().openedURLs, urls);
        EXPECT_EQ(shown("Canvas/RateUsDialog"), c.dialogAfter);
        advance(1.1);
        EXPECT_EQ(shown("Canvas/RateUsDialog"), c.dialogLater);
        EXPECT_EQ(clicks(), c.clicks);
        engine.reset();
    }
}

TEST_F(MenusTest, LaterPlaysTheLeavingAnimationAndThePromptReturnsThreeArrivalsLater) {
    // With 3 stored, the opening arrival prompts and leaves 4. The next two arrivals see 4 and 5
    // and stay quiet, and the one after sees 6 and prompts again.
    SetInt(keys::ShowRateDialog, 3);
    start();
    ASSERT_TRUE(shown("Canvas/RateUsDialog"));
    press("Canvas/RateUsDialog/Box/Later");
    EXPECT_TRUE(menu()->animrate->GetBool("exit"));
    // The two waits stand on either side of the one second after which the dialog is hidden: still
    // up after 0.9 s, gone after 1.1 s.
    advance(0.9);
    EXPECT_TRUE(shown("Canvas/RateUsDialog")) << "hidden only after the leaving animation";
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/RateUsDialog"));
    reactivateMenu();
    reactivateMenu();
    EXPECT_FALSE(shown("Canvas/RateUsDialog"));
    reactivateMenu();
    EXPECT_TRUE(shown("Canvas/RateUsDialog"));
}

// The menu answers to the key being down, not to the moment it goes down: No hides the dialog, but
// the next frame with the key still held shows it again. The key has to be released before the
// dialog can be dismissed for good.
TEST_F(MenusTest, BackKeyHeldKeepsTheExitDialogUp) {
    start();
    rp::Input::setKey("Escape", true);
    frame();
    EXPECT_TRUE(shown("Canvas/ExitDialog"));
    press("Canvas/ExitDialog/Box/No");
    frame();
    EXPECT_TRUE(shown("Canvas/ExitDialog")) << "still held: shown again on the next frame";
    rp::Input::setKey("Escape", false);
    press("Canvas/ExitDialog/Box/No");
    frames(3);
    EXPECT_FALSE(shown("Canvas/ExitDialog"));

    // The close button animates away, then hides a second later.
    rp::Input::setKey("Escape", true);
    frame();
    // Released before the button is pressed; a key still down would bring the dialog back and hide
    // whether the animated close works.
    rp::Input::setKey("Escape", false);
    press("Canvas/ExitDialog/Box/Close");
    EXPECT_TRUE(menu()->anim->GetBool("exit"));
    advance(0.9);
    EXPECT_TRUE(shown("Canvas/ExitDialog"));
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    EXPECT_FALSE(engine->quitRequested());
}

// Yes only asks the engine to quit; the request is what can be checked here, since the test's
// engine lives on until the fixture ends.
TEST_F(MenusTest, ExitYesQuits) {
    start();
    rp::Input::setKey("Escape", true);
    frame();
    rp::Input::setKey("Escape", false);
    rp::clearPlayedSounds();
    press("Canvas/ExitDialog/Box/Yes");
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_EQ(clicks(), 1);
}

// Two frames with the key held are enough, as the main menu itself shows the dialog in the first
// frame that sees it. In the showroom its controller is inactive and must not react.
TEST_F(MenusTest, BackKeyIsIgnoredWhileAnotherScreenIsShown) {
    start();
    enterShowroom();
    rp::Input::setKey("Escape", true);
    frames(2);
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
}

// The hand-overs' bar counts frames, not seconds: at any frame rate it gains exactly 1 a frame.
TEST_F(MenusTest, PanelHandOverFillsTheBarOnePerFrame) {
    // One way from a screen to another: how to get to the starting screen, the button to press,
    // the wait in seconds, and the controllers that should be active after and before.
    struct Hop {
        const char* name;
        std::function<void(MenusTest&)> reach;  // brings the screen up
        const char* button;
        double delay;
        const char* to;
        const char* from;
    };
    const std::vector<Hop> hops = {
        {"main menu -> showroom", [](MenusTest&) {}, "Canvas/MainMenu/Play", 2.0, VS, MENU},
        {"showroom -> main menu", [](MenusTest& t) { t.enterShowroom(); }, "Canvas/VehicleSelection/Back", 2.0, MENU, VS},
        {"showroom -> levels", [](MenusTest& t) { t.enterShowroom(); }, "Canvas/VehicleSelection/Next", 1.0, LS, VS},
        {"levels -> showroom", [](MenusTest& t) { t.enterLevels(); }, "Canvas/LevelSelection/Back", 1.0, VS, LS},
    };
    for (double frameTime : {1.0 / 60.0, 1.0 / 25.0, 0.1}) {
        for (const Hop& h : hops) {
            SCOPED_TRACE(std::string(h.name) + " at " + std::to_string(frameTime) + " s a frame");
            rp::PlayerPrefs::DeleteAll();
            start(frameTime);
            h.reach(*this);
            // An earlier hand-over made by `reach` must be finished, or its bar and its switch
            // would be mixed up with the ones measured here.
            ASSERT_FALSE(shown("Canvas/Loading"));
            press(h.button);
            EXPECT_TRUE(shown("Canvas/Loading"));
            float first = bar();
            float top = find("Canvas/Loading/Bar")->GetComponent<rp::ProgressBar>()->maxValue;
            // The number of frames that fill the wait, rounded up: 2 s at 1/60 s is 120 frames, at
            // 0.1 s it is 20. The tiny amount taken off keeps a quotient such as 120.0000000001, a
            // rounding error of the division, from becoming 121 and putting the expected switch
            // one frame late.
            int waitFrames = static_cast<int>(std::ceil(h.delay / frameTime - 1e-6));
            // Checks all frames of the wait but the last, counted from the bar's value right after
            // the press. With a wait of 20 frames that is 19, each one higher than the frame
            // before and with the old screen still up; the switch comes in the frame after the
            // loop.
            for (int i = 1; i < waitFrames; ++i) {
                frame();
                // The widget holds the value at the top of its range.
                ASSERT_FLOAT_EQ(bar(), std::min(top, first + static_cast<float>(i))) << "frame " << i;
                ASSERT_TRUE(shown(h.from));
            }
            frame();
            EXPECT_TRUE(shown(h.to));
            EXPECT_FALSE(shown(h.from));
            EXPECT_FALSE(shown("Canvas/Loading"));
            EXPECT_FLOAT_EQ(bar(), 0.0f);
            // A fill that outlived the switch would be adding to the bar again by now, and the
            // next hand-over would start from a wrong value.
            frames(2);
            EXPECT_FLOAT_EQ(bar(), 0.0f) << "the fill stops with the switch";
            engine.reset();
        }
    }
}

// The second press falls into the 2 s wait and is made by calling Play directly. It must neither
// ask for another interstitial nor upset the switch that is already under way.
TEST_F(MenusTest, PlayShowsAnInterstitialOnlyOncePerRun) {
    start();
    if (!adsReport()) GTEST_SKIP() << "the ad manager does not log its interstitial calls yet";
    rp::log::Capture log;
    press("Canvas/MainMenu/Play");
    frame([this] { menu()->Play(); });  // a second press during the wait
    advance(2.1);
    EXPECT_EQ(count(log, kNotReady), 1);
    // A static member, so it outlives the scene: opening the menu scene again creates a new
    // MainMenu, yet the first play of the run stays remembered.
    EXPECT_TRUE(MainMenu::isfirsttimeplay);
    EXPECT_TRUE(shown(VS));
    EXPECT_FALSE(shown(MENU));
    EXPECT_FALSE(shown("Canvas/Loading"));

    // Back in the menu scene later in the same run: no interstitial.
    ASSERT_TRUE(engine->openScene(scenes::MainMenu));
    frame();
    log.clear();
    press("Canvas/MainMenu/Play");
    EXPECT_EQ(count(log, kNotReady), 0);
}

// ---- showroom -------------------------------------------------------------------------------

TEST_F(MenusTest, FirstEntryUnlocksTheFirstBikeAndLocksTheOthers) {
    // Bikes are counted from 0 in the script's lists and from 1 in the store keys and panel names:
    // index 1 is "Vehicle2" and "Info2". Entering with an empty store writes the first bike's
    // unlock and leaves the other five keys unset or 0, which the sum at the end confirms.
    start();
    enterShowroom();
    EXPECT_EQ(GetInt("Vehicle1"), 1);
    EXPECT_EQ(GetInt(keys::Texture), 0);
    EXPECT_EQ(textAt("Canvas/VehicleSelection/Bank/Amount"), "0$");
    EXPECT_FALSE(shown("Canvas/VehicleSelection/Lock"));
    EXPECT_FALSE(shown("Canvas/VehicleSelection/Buy"));
    EXPECT_TRUE(shown("Canvas/VehicleSelection/Info1"));
    for (int idx = 1; idx < 6; ++idx) {
        SCOPED_TRACE(idx);
        press("Canvas/VehicleSelection/Right");
        // One more frame after the press, so the lock badge, the price and the Buy button have
        // been brought in line with the new index before they are read.
        frame();
        EXPECT_TRUE(shown("Canvas/VehicleSelection/Lock"));
        EXPECT_TRUE(shown("Canvas/VehicleSelection/Buy"));
        EXPECT_TRUE(showroom()->locked());
        EXPECT_TRUE(showroom()->vehicleList[static_cast<size_t>(idx)]->activeInHierarchy());
        EXPECT_FALSE(showroom()->vehicleList[static_cast<size_t>(idx - 1)]->activeInHierarchy());
        EXPECT_TRUE(shown("Canvas/VehicleSelection/Info" + std::to_string(idx + 1)));
        EXPECT_EQ(textAt("Canvas/VehicleSelection/PriceTag/Price"), std::to_string(showroom()->vehicleprice[static_cast<size_t>(idx)]) + "$");
        // With nothing in the bank every locked bike is refused.
        press("Canvas/VehicleSelection/Next");
        EXPECT_TRUE(shown("Canvas/InsufficientCash"));
        EXPECT_FALSE(shown("Canvas/UnlockDialog"));
        press("Canvas/InsufficientCash/Box/OK");
        EXPECT_FALSE(shown("Canvas/InsufficientCash"));
        EXPECT_TRUE(shown(VS)) << "a locked bike never moves on";
    }
    EXPECT_EQ(GetInt("Vehicle2") + GetInt("Vehicle3") + GetInt("Vehicle4") + GetInt("Vehicle5") + GetInt("Vehicle6"), 0);
}

// A bike's price exists in up to three places: the list the price tag shows, the separate fields a
// purchase charges, and the catalogue. Changing one alone would show one price and take another,
// so all have to agree, and each price must be above the one before it.
TEST_F(MenusTest, PricesRiseAndListedEqualsCharged) {
    start();
    VehicleSelection* vs = showroom();
    auto content = catalogue::get();
    ASSERT_EQ(vs->vehicleprice.size(), content->bikes.size());
    // Index 0 holds a place for the first bike, which is not sold, so that the other entries line
    // up with the script's list.
    const int charged[] = {0, vs->Vehicle2Price, vs->Vehicle3Price, vs->Vehicle4Price, vs->Vehicle5Price, vs->Vehicle6Price};
    for (size_t i = 1; i < content->bikes.size(); ++i) {
        // Past the sixth the scene has no price field: the showroom charges the catalogue's.
        const int price = i < 6 ? charged[i] : content->bikes[i].price;
        EXPECT_EQ(vs->vehicleprice[i], price) << "bike " << i + 1;
        EXPECT_EQ(content->bikes[i].price, price) << "bike " << i + 1;
        EXPECT_GT(vs->vehicleprice[i], vs->vehicleprice[i - 1]) << "bike " << i + 1;
    }
    // The last bike takes about ten completed levels at 150 each.
    EXPECT_GE(charged[5], 1200);
    EXPECT_LE(charged[5], 1800);
}

// The arrows are worked out from the index in each frame, not only when an arrow is pressed, so
// setting the index directly is enough. The last case returns to the middle after an end, to see
// that a hidden arrow comes back.
TEST_F(MenusTest, ArrowsFollowTheShownIndex) {
    start();
    enterShowroom();
    struct Case {
        int idx;
        bool left, right;
    };
    const int last = catalogue::bikeCount() - 1;
    for (Case c : {Case{0, false, true}, Case{3, true, true}, Case{last, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.idx);
        showroom()->activeObjectIdx = c.idx;
        frame();
        EXPECT_EQ(shown("Canvas/VehicleSelection/Left"), c.left);
        EXPECT_EQ(shown("Canvas/VehicleSelection/Right"), c.right);
    }
}

// Calls the arrow functions directly, because at either end the arrow that would wrap is hidden
// and press() would refuse it.
TEST_F(MenusTest, BrowsingWrapsLogsAndTurnsTheBikeBack) {
    start();
    enterShowroom();
    VehicleSelection* vs = showroom();
    rp::log::Capture log;
    rp::clearPlayedSounds();
    const int last = catalogue::bikeCount() - 1;
    vs->LeftFun();
    EXPECT_EQ(vs->activeObjectIdx, last) << "left of the first wraps to the last";
    vs->RightFun();
    EXPECT_EQ(vs->activeObjectIdx, 0) << "right of the last wraps to the first";
    vs->RightFun();
    EXPECT_EQ(vs->activeObjectIdx, 1);
    // Three steps to the right are made but only two have happened so far: one from the last index
    // and one from 0. The earlier step to the left adds nothing to the log.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{std::to_string(last), "0"}))
        << "the index before the change, right arrow only";

    // The turntable has spun the next bike; browsing to it turns it back to face the camera.
    rp::GameObject* body = vs->vehicleList[2]->child(0);
    ASSERT_NE(body, nullptr);
    body->setLocalEulerAngles(rp::Vec3(0, 70, 0));
    vs->RightFun();
    // Compares the direction the body faces instead of its angles, as the same rotation can be
    // written with different angles, 0 and 360 degrees for one.
    EXPECT_NEAR(glm::length(body->localRotation() * rp::kForward - rp::kForward), 0.0f, 1e-4f);
    if (body->GetComponent<Turntable>()) {
        frames(30);
        EXPECT_GT(glm::length(body->localRotation() * rp::kForward - rp::kForward), 0.01f) << "and it spins on";
    }
    // One step to the left and three to the right, each with the browsing sound and none with the
    // button click.
    EXPECT_EQ(clicks("browse"), 4);
    EXPECT_EQ(clicks("click"), 0);
}

// Checks the offer and, where there is one, the purchase: the bank falls by exactly the price and
// only the chosen bike's key is set. For bike 3 at one above its price, the offer appears and 1 is
// left in the bank; at exactly its price the player is refused.
TEST_F(MenusTest, BuyingFollowsTheBankAgainstThePrice) {
    struct Case {
        const char* name;
        int idx;
        int bankMinusPrice;  // the bank, relative to the bike's charged price
        bool offered;
    };
    // Bike 2 is offered at a bank equal to its price; bikes 3 to 6 need strictly more.
    const std::vector<Case> cases = {
        {"bike 2, bank = price", 1, 0, true},   {"bike 2, bank short by 1", 1, -1, false},
        {"bike 3, bank = price", 2, 0, false},  {"bike 3, bank = price + 1", 2, 1, true},
        {"bike 6, bank = price", 5, 0, false},  {"bike 6, bank far above", 5, 5000, true},
        {"bike 4, empty bank", 3, -1000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::PlayerPrefs::DeleteAll();
        start();
        enterShowroom();
        VehicleSelection* vs = showroom();
        const int prices[] = {0, vs->Vehicle2Price, vs->Vehicle3Price, vs->Vehicle4Price, vs->Vehicle5Price, vs->Vehicle6Price};
        int price = prices[c.idx];
        // Held at 0, so the case with -1000000 means an empty bank and not a debt.
        int bank = std::max(0, price + c.bankMinusPrice);
        SetInt(keys::TotalEarning, bank);
        vs->activeObjectIdx = c.idx;
        // The locked state follows the index and the store on the next frame; without this frame
        // Buy would act on the bike shown before.
        frame();
        ASSERT_TRUE(vs->locked());
        press("Canvas/VehicleSelection/Buy");
        EXPECT_EQ(shown("Canvas/UnlockDialog"), c.offered);
        EXPECT_EQ(shown("Canvas/InsufficientCash"), !c.offered);
        if (c.offered) {
            press("Canvas/UnlockDialog/Box/Yes");
            EXPECT_FALSE(shown("Canvas/UnlockDialog"));
            EXPECT_EQ(GetInt(keys::TotalEarning), bank - price);
            // Goes through all bikes that can be bought, so a purchase that unlocks a neighbour by
            // an index off by one is caught as well.
            for (int k = 2; k <= catalogue::bikeCount(); ++k)
                EXPECT_EQ(GetInt("Vehicle" + std::to_string(k)), k == c.idx + 1 ? 1 : 0) << "Vehicle" << k;
            frame();
            EXPECT_FALSE(vs->locked());
            EXPECT_FALSE(shown("Canvas/VehicleSelection/Lock"));
            EXPECT_EQ(textAt("Canvas/VehicleSelection/Bank/Amount"), std::to_string(bank - price) + "$");
        }
        engine.reset();
    }
}

// Refusing the offer leaves both the money and the unlock key alone. The dialog goes the same way
// as the menu's: the animator's "exit" is set at once and the panel is hidden a second later.
TEST_F(MenusTest, NoOnTheOfferBuysNothing) {
    start();
    enterShowroom();
    SetInt(keys::TotalEarning, 10000);
    press("Canvas/VehicleSelection/Right");
    press("Canvas/VehicleSelection/Buy");
    ASSERT_TRUE(shown("Canvas/UnlockDialog"));
    press("Canvas/UnlockDialog/Box/No");
    EXPECT_TRUE(showroom()->unlock->GetBool("exit"));
    advance(0.9);
    EXPECT_TRUE(shown("Canvas/UnlockDialog"));
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/UnlockDialog"));
    EXPECT_EQ(GetInt(keys::TotalEarning), 10000);
    EXPECT_EQ(GetInt("Vehicle2"), 0);
}

// The bank is compared with the price again when Yes is pressed, not only when the offer is made.
// Here it equals bike 2's price at the offer and is one short at the answer, so nothing is taken
// and nothing unlocked.
TEST_F(MenusTest, APurchaseTheBankNoLongerCoversChangesNothing) {
    start();
    enterShowroom();
    VehicleSelection* vs = showroom();
    SetInt(keys::TotalEarning, vs->Vehicle2Price);
    vs->activeObjectIdx = 1;
    frame();
    press("Canvas/VehicleSelection/Buy");
    ASSERT_TRUE(shown("Canvas/UnlockDialog"));
    SetInt(keys::TotalEarning, vs->Vehicle2Price - 1);
    press("Canvas/UnlockDialog/Box/Yes");
    EXPECT_EQ(GetInt(keys::TotalEarning), vs->Vehicle2Price - 1);
    EXPECT_EQ(GetInt("Vehicle2"), 0);
}

// The bank and the unlock go to the file together: a store that refuses the unlock key must
// keep the money too. The session goes on with the purchase made, as the player saw it.
TEST_F(MenusTest, APurchaseIsOneWriteOfTheStore) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // store file, and a file left by an earlier run is removed first.
    auto dir = std::filesystem::temp_directory_path() / ("rp_menus_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "prefs.sqlite3").string();
    std::filesystem::remove(path);
    {
        // A store of its own, closed at the end of the block: it creates the table the trigger is
        // attached to and puts the money in the file before the database is opened directly.
        auto store = rp::PrefStore::open(path);
        ASSERT_TRUE(store);
        store->SetInt(keys::TotalEarning, 5000);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Makes the database refuse one key only. The bank's new value could be written without
    // trouble, so if the two were saved separately the file would lose the money and not gain the
    // bike.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'Vehicle3'"
                           " BEGIN SELECT RAISE(ABORT, 'refused by test'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto store = rp::PrefStore::open(path);
    ASSERT_TRUE(store);
    // PlayerPrefs is given a plain pointer and the test keeps the ownership, so the store must
    // stay alive until it is detached below. It is attached before start(), which already reads
    // and writes preferences.
    rp::PlayerPrefs::setStore(store.get());

    start();
    enterShowroom();
    showroom()->activeObjectIdx = 2;
    frame();
    press("Canvas/VehicleSelection/Buy");
    ASSERT_TRUE(shown("Canvas/UnlockDialog"));
    press("Canvas/UnlockDialog/Box/Yes");
    EXPECT_LT(GetInt(keys::TotalEarning), 5000);
    EXPECT_EQ(GetInt("Vehicle3"), 1);
    // Both changes are still waiting, the bank and the unlock, although only the second was
    // refused: they succeed or fail as one.
    EXPECT_EQ(store->unsavedWrites(), 2u);

    // The order matters: the engine goes first, so no script uses the preferences any more, then
    // the store is detached, and only then destroyed. Opening the file again shows what really
    // reached the disk: the old bank and no bike.
    engine.reset();
    rp::PlayerPrefs::setStore(nullptr);
    store.reset();
    auto reopened = rp::PrefStore::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt(keys::TotalEarning), 5000);
    EXPECT_EQ(reopened->GetInt("Vehicle3"), 0);
    reopened.reset();
    std::filesystem::remove_all(dir);
}

// Fires the ad manager's event directly, so no ad has to run. Two rewards in a row must each pay,
// 40 to 140 to 240, with no limit of one per visit.
TEST_F(MenusTest, EachEarnedRewardPaysOneHundred) {
    start();
    enterShowroom();
    AdsPluginScript* ads = AdsPluginScript::Instance();
    ASSERT_NE(ads, nullptr);
    SetInt(keys::TotalEarning, 40);
    ads->onRewardedAdComplete.Invoke();
    EXPECT_EQ(GetInt(keys::TotalEarning), 140);
    ads->onRewardedAdComplete.Invoke();
    EXPECT_EQ(GetInt(keys::TotalEarning), 240);
    frame();
    EXPECT_EQ(textAt("Canvas/VehicleSelection/Bank/Amount"), "240$");
    EXPECT_EQ(GetInt("Vehicle2"), 0) << "money only";

    // The listener is bound while the showroom is hidden too, and the bank cannot wrap.
    SetInt(keys::TotalEarning, 2147483600);
    ads->onRewardedAdComplete.Invoke();
    EXPECT_EQ(GetInt(keys::TotalEarning), 2147483647);
}

// Locked bikes do not block browsing, so the unlocked fourth is reached past two locked ones. The
// choice is kept twice, counted from 1 as the vehicle and from 0 as the texture, so bike 4 gives 4
// and 3.
TEST_F(MenusTest, NextStoresTheChosenBikeAndComesBackToIt) {
    SetInt("Vehicle4", 1);
    start();
    enterShowroom();
    for (int i = 0; i < 3; ++i) press("Canvas/VehicleSelection/Right");
    ASSERT_FALSE(showroom()->locked());
    rp::clearPlayedSounds();
    press("Canvas/VehicleSelection/Next");
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(showroom()->vehicleList[3]->activeInHierarchy());
    EXPECT_EQ(GetInt(keys::Vehicle), 0) << "stored when the level selection comes up";
    advance(1.05);
    EXPECT_EQ(GetInt(keys::Vehicle), 4);
    EXPECT_EQ(GetInt(keys::Texture), 3);
    EXPECT_TRUE(shown(LS));
    EXPECT_TRUE(shown("Canvas/LevelSelection"));

    press("Canvas/LevelSelection/Back");
    advance(1.05);
    EXPECT_TRUE(shown(VS));
    EXPECT_EQ(showroom()->activeObjectIdx, 3);
    EXPECT_TRUE(showroom()->vehicleList[3]->activeInHierarchy());
    EXPECT_EQ(textAt("Canvas/VehicleSelection/PriceTag/Price"), std::to_string(showroom()->vehicleprice[3]) + "$");
}

// The opening arrival sees 2 and leaves 3 without a prompt; coming back sees 3, prompts and leaves
// 4. A hand-over that only showed the panel and skipped the activation steps would leave the
// counter at 3.
TEST_F(MenusTest, BackToTheMainMenuRunsItsArrivalSteps) {
    SetInt(keys::ShowRateDialog, 2);
    start();
    EXPECT_EQ(GetInt(keys::ShowRateDialog), 3);
    EXPECT_FALSE(shown("Canvas/RateUsDialog"));
    enterShowroom();
    rp::clearPlayedSounds();
    press("Canvas/VehicleSelection/Back");
    EXPECT_EQ(clicks(), 1);
    advance(2.05);
    EXPECT_TRUE(shown(MENU));
    EXPECT_TRUE(shown("Canvas/MainMenu"));
    EXPECT_FALSE(shown(VS));
    EXPECT_FALSE(shown("Canvas/VehicleSelection"));
    EXPECT_EQ(GetInt(keys::ShowRateDialog), 4);
    EXPECT_TRUE(shown("Canvas/RateUsDialog")) << "the third arrival asks for a rating";
}

// ---- level selection ------------------------------------------------------------------------

TEST_F(MenusTest, UnlockedCountDecidesTheOverlays) {
    // Level n is locked when n is above the stored count. Only 0 or a missing value is treated as
    // fresh and replaced by 1; other values are kept as they are, so -4 locks even level 1 and 40
    // simply hides all overlays.
    struct Case {
        const char* name;
        std::function<void()> before;
        int count;      // "UnlockedLevel" after entering
        int unlocked;   // overlays hidden
        bool firstKey;  // "1" written
    };
    const std::vector<Case> cases = {
        {"fresh install", [] {}, 1, 1, true},
        {"stored 0 counts as fresh", [] { SetInt(keys::UnlockedLevel, 0); }, 1, 1, true},
        {"three unlocked", [] { SetInt(keys::UnlockedLevel, 3); }, 3, 3, false},
        {"negative count", [] { SetInt(keys::UnlockedLevel, -4); }, -4, 0, false},
        {"more than the buttons", [] { SetInt(keys::UnlockedLevel, 40); }, 40, catalogue::levelCount(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::PlayerPrefs::DeleteAll();
        c.before();
        start();
        enterLevels();
        EXPECT_EQ(GetInt(keys::UnlockedLevel), c.count);
        EXPECT_EQ(rp::PlayerPrefs::GetString(keys::FirstUnlock), c.firstKey ? "1 0" : "");
        for (int n = 1; n <= catalogue::levelCount(); ++n)
            EXPECT_EQ(shown("Canvas/LevelSelection/Grid/Level" + std::to_string(n) + "/Lock"), n > c.unlocked) << "level " << n;
        EXPECT_EQ(levels()->unlockedCount(), c.count);
        engine.reset();
    }
}

// A finished level's tile names its medal and its best time; an unfinished one shows no strip.
TEST_F(MenusTest, FinishedLevelTilesShowTheirMedalAndBestTime) {
    // A strip depends on a best time being stored, not on its value: level 3 has a best of 0 s and
    // still shows one. Level 5 is unlocked but has no time stored, and level 6 is locked, so
    // neither shows a strip.
    SetInt(keys::UnlockedLevel, 5);
    SetInt("BestTime1", 52);
    SetInt("Medal1", 3);
    SetInt("BestTime2", 31);
    SetInt("Medal2", 2);
    // A best without its medal (a hand-edited store): a finish is bronze at least.
    SetInt("BestTime3", 0);
    // A medal beyond gold reads as gold.
    SetInt("BestTime4", 7);
    SetInt("Medal4", 9);
    start();
    enterLevels();
    const struct {
        int level;
        const char* line;  // nullptr: no strip
    } cases[] = {{1, "Gold 52 s"}, {2, "Silver 31 s"}, {3, "Bronze 0 s"}, {4, "Gold 7 s"}, {5, nullptr}, {6, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string tile = "Canvas/LevelSelection/Grid/Level" + std::to_string(c.level);
        EXPECT_EQ(shown(tile + "/Best"), c.line != nullptr);
        if (c.line) {
            EXPECT_EQ(textAt(tile + "/Best/Time"), c.line);
        }
        EXPECT_TRUE(find(tile + "/Lock") == find(tile)->child(0)) << "the lock stays the tile's first child";
    }
    const rp::Vec4 gold = find("Canvas/LevelSelection/Grid/Level1/Best/Medal")->GetComponent<rp::Image>()->color;
    const rp::Vec4 silver = find("Canvas/LevelSelection/Grid/Level2/Best/Medal")->GetComponent<rp::Image>()->color;
    EXPECT_NE(gold, silver) << "each medal in its own colour";
}

// The number pressed is stored and logged even when the level is locked, so "Level" holds 2 after
// a refused press on level 2. In the third case the press on 4 opens the lock dialog and the press
// on 3 still starts its level.
TEST_F(MenusTest, ChoosingALevel) {
    struct Case {
        const char* name;
        int unlocked;
        std::vector<int> presses;  // level buttons in order
        int level;                 // "Level" afterwards
        bool lockDialog;
        std::string loads;         // scene active afterwards
    };
    const int last = catalogue::levelCount();
    const std::vector<Case> cases = {
        {"fresh install, level 1", 1, {1}, 1, false, "Level1"},
        {"fresh install, level 2 locked", 1, {2}, 2, true, "Main Menu"},
        {"locked then unlocked", 3, {4, 3}, 3, false, "Level3"},
        {"the last unlocked level", last, {last}, last, false, "Level" + std::to_string(last)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::PlayerPrefs::DeleteAll();
        SetInt(keys::UnlockedLevel, c.unlocked);
        start();
        enterLevels();
        rp::log::Capture log;
        for (int n : c.presses) press("Canvas/LevelSelection/Grid/Level" + std::to_string(n));
        EXPECT_EQ(GetInt(keys::Level), c.level);
        if (c.loads == scenes::MainMenu) {
            EXPECT_EQ(shown("Canvas/LockDialog"), c.lockDialog);
            EXPECT_FALSE(shown("Canvas/Loading"));
        }
        frames(3);
        EXPECT_EQ(engine->activeSceneName(), c.loads);
        std::vector<std::string> logged;
        for (int n : c.presses) logged.push_back(std::to_string(n));
        EXPECT_EQ(log.lines(), logged);
        engine.reset();
    }
}

// The showroom's cameras: under the main menu one circles the bike on its own; in the bike
// choice a drag turns the view round it, and pointer movement without a drag does not.
TEST_F(MenusTest, TheShowroomCamerasCircleTheBikeAndTurnWithADrag) {
    start();
    frames(2);
    const rp::Vec3 focus = find("Showroom/Focus")->position();
    // The camera's direction from the focus, as an angle round the vertical axis in degrees
    // between -180 and 180.
    auto bearing = [&](rp::GameObject* cam) {
        rp::Vec3 d = cam->position() - focus;
        return glm::degrees(std::atan2(d.x, d.z));
    };
    // Takes the short way round, since a bearing jumps where it passes 180 degrees: from 170 to
    // -160 the plain difference is -330, but the remainder gives the 30 degrees really turned.
    auto turned = [](float a, float b) { return std::fabs(std::remainder(b - a, 360.0f)); };
    auto reach = [&](rp::GameObject* cam) {
        rp::Vec3 d = cam->position() - focus;
        return glm::length(glm::vec2(d.x, d.z));
    };

    rp::GameObject* circle = find("Canvas/MainMenu/CircleCamera");
    float from = bearing(circle), r = reach(circle);
    advance(3.0);
    // 3 s * 20 degrees * 0.5 = 30 degrees. The tolerance leaves room for the frames at either end
    // of the wait.
    EXPECT_NEAR(turned(from, bearing(circle)), 30.0f, 3.0f) << "20 degrees a second at half speed";
    EXPECT_NEAR(reach(circle), r, r * 0.01f);

    enterShowroom();
    rp::GameObject* orbit = find("Canvas/VehicleSelection/OrbitCamera");
    advance(2.0);
    auto moveMouse = [&](int n) {
        // The axis is set anew inside each frame because frame() ends the per-frame input
        // afterwards; setting it once would move the pointer for a single frame.
        for (int k = 0; k < n; ++k) frame([] { rp::Input::setAxis("Mouse X", 1.0f); });
    };
    from = bearing(orbit);
    moveMouse(20);
    advance(1.0);
    EXPECT_LT(turned(from, bearing(orbit)), 1.0f) << "no drag, no turn";
    auto* area = find("Canvas/VehicleSelection/TurnArea")->GetComponent<rp::EventTrigger>();
    ASSERT_NE(area, nullptr);
    // The pointer movement has to fall between the begin and the end of the drag to count. The
    // same 20 frames of movement are run before, during and after the drag, so the drag is the
    // only difference between the three measurements.
    area->fire(rp::EventTrigger::Type::BeginDrag, {});
    area->fire(rp::EventTrigger::Type::Drag, {});
    moveMouse(20);
    area->fire(rp::EventTrigger::Type::EndDrag, {});
    advance(2.0);
    EXPECT_GT(turned(from, bearing(orbit)), 15.0f) << "a drag turns the view round the bike";
    EXPECT_NEAR(glm::distance(orbit->position(), focus), 4.8f, 0.2f);
    const float after = bearing(orbit);
    moveMouse(20);
    advance(1.0);
    EXPECT_LT(turned(after, bearing(orbit)), 1.0f) << "the drag over, the view stays";
}

// The level tiles on screens of different shapes: wherever they show, no two overlap, and on
// a screen too narrow for the grid they stand in a row that settles with a tile at the centre
// (the furthest level reached first), steps and drags tile by tile, stops at either end, and
// still starts the level of the tile tapped. Back on a wide screen the grid is as it was.
TEST_F(MenusTest, LevelTilesFitTheScreenAsAGridOrAStepRow) {
    // The widths divided by the heights are about 1.33 and 1.5 for the two row cases and 1.78 and
    // 2.22 for the two grid cases.
    struct Case {
        int w, h;
        bool row;
    };
    const std::vector<Case> cases = {{960, 720, true}, {1080, 720, true}, {1280, 720, false}, {2400, 1080, false}};
    auto tile = [&](int n) { return find("Canvas/LevelSelection/Grid/Level" + std::to_string(n)); };
    auto rectOf = [&](int n) { return rp::ui::screenRect(*tile(n)); };
    auto centred = [&](int n) { return std::fabs(rectOf(n).center().x - rp::Screen::width() * 0.5f) < 2.0f; };
    // Compares each pair of tiles once and reports the first pair that overlaps by number.
    // Touching edges count as apart.
    auto noneOverlap = [&] {
        for (int a = 1; a <= catalogue::levelCount(); ++a)
            for (int b = a + 1; b <= catalogue::levelCount(); ++b) {
                rp::Rect p = rectOf(a), q = rectOf(b);
                bool apart = p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
                if (!apart) return ::testing::AssertionFailure() << "levels " << a << " and " << b << " overlap";
            }
        return ::testing::AssertionSuccess();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        rp::PlayerPrefs::DeleteAll();
        SetInt(keys::UnlockedLevel, 5);
        rp::headlessDevice().setSize(c.w, c.h);
        start();
        enterLevels();
        advance(1.0);
        EXPECT_EQ(shown("Canvas/LevelSelection/Row"), c.row);
        EXPECT_TRUE(noneOverlap());
        if (!c.row) {
            engine.reset();
            continue;
        }
        auto* row = engine->findComponent<LevelTileRow>();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(centred(5)) << "opens on the furthest level reached";
        EXPECT_GT(tile(5)->localScale().x, 0.95f);
        EXPECT_LT(tile(4)->localScale().x, 0.6f);
        EXPECT_LT(tile(6)->localScale().x, 0.6f);
        // A press between the tiles reaches the drag area, not a tile.
        rp::Rect r5 = rectOf(5), r6 = rectOf(6);
        // Casts a real ray at the middle of the gap between two tiles, which press() cannot stand
        // in for: a tile whose hit area reached into the gap would take drags meant for the row.
        rp::GameObject* hit = rp::ui::raycast({(r5.x + r5.w + r6.x) * 0.5f, r5.center().y});
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->name(), "DragArea");

        // Starting from tile 5, one step forward gives 6. The two steps back come without a wait
        // between them and must both count, ending on 4 and not on 5.
        press("Canvas/LevelSelection/Row/Next");
        advance(1.0);
        EXPECT_TRUE(centred(6));
        EXPECT_GT(tile(6)->localScale().x, 0.95f);
        press("Canvas/LevelSelection/Row/Previous");
        press("Canvas/LevelSelection/Row/Previous");
        advance(1.0);
        EXPECT_TRUE(centred(4));
        // A drag of most of a tile to the left brings the next one in; a short one springs back.
        auto drag = [&](float units) {
            // The distance is given in canvas units and turned into pixels by the canvas scale, so
            // it means the same share of a tile at each window size. It is split over four events
            // with a frame after each, then a second is left for the row to settle.
            auto* area = find("Canvas/LevelSelection/Row/DragArea")->GetComponent<rp::EventTrigger>();
            rp::PointerEvent e;
            e.delta = {units * rp::ui::canvasScale() / 4.0f, 0.0f};
            area->fire(rp::EventTrigger::Type::BeginDrag, e);
            for (int k = 0; k < 4; ++k) {
                area->fire(rp::EventTrigger::Type::Drag, e);
                frame();
            }
            area->fire(rp::EventTrigger::Type::EndDrag, e);
            advance(1.0);
        };
        // From tile 4, 0.7 of the spacing to the left is enough to bring in 5; 0.3 is not, and the
        // row returns to 5; 0.7 to the right goes back to 4.
        drag(-row->spacing * 0.7f);
        EXPECT_TRUE(centred(5));
        drag(-row->spacing * 0.3f);
        EXPECT_TRUE(centred(5));
        drag(row->spacing * 0.7f);
        EXPECT_TRUE(centred(4));
        // The ends: no tile past the first or the last.
        for (int k = 0; k < 6; ++k) press("Canvas/LevelSelection/Row/Previous");
        // Pulls three tiles' width past the first one after more presses than are needed to reach
        // it, so both the buttons and the drag are tried against the end.
        drag(row->spacing * 3.0f);
        EXPECT_TRUE(centred(1));
        for (int k = 0; k < 20; ++k) press("Canvas/LevelSelection/Row/Next");
        advance(1.0);
        EXPECT_TRUE(centred(catalogue::levelCount()));
        EXPECT_TRUE(noneOverlap());

        // Wide again: the grid as the scene laid it.
        rp::headlessDevice().setSize(1280, 720);
        frames(2);
        EXPECT_FALSE(shown("Canvas/LevelSelection/Row"));
        EXPECT_TRUE(noneOverlap());
        // The row shrinks and shifts the tiles it shows, so the last tile, which was at its centre
        // a moment ago, must have its full size and its own place again.
        EXPECT_FLOAT_EQ(tile(catalogue::levelCount())->localScale().x, 1.0f);
        EXPECT_FLOAT_EQ(tile(catalogue::levelCount())->localPosition().x, 0.0f);
        // Narrow once more, and a tap on a tile of the row starts its level.
        rp::headlessDevice().setSize(c.w, c.h);
        advance(1.0);
        press("Canvas/LevelSelection/Grid/Level3");
        EXPECT_EQ(GetInt(keys::Level), 3);
        engine.reset();
    }
}

// A playable level gives two clicks, where a name that is no number gives one. The bar is sampled
// once a frame from the press until the scene changes, at most ten frames, so a load that hangs
// fails the scene check instead of looping on.
TEST_F(MenusTest, LevelButtonClicksTwiceAndTheBarFollowsTheLoad) {
    SetInt(keys::UnlockedLevel, 7);
    start();
    enterLevels();
    rp::clearPlayedSounds();
    // Frozen game speed: the load still goes on, since it waits frame by frame.
    engine->setTimeScale(0.0f);
    rp::log::Capture log;
    std::vector<float> bars;
    press("Canvas/LevelSelection/Grid/Level7");
    EXPECT_EQ(clicks(), 2);
    EXPECT_TRUE(shown("Canvas/Loading"));
    bars.push_back(bar());
    for (int i = 0; i < 10 && engine->activeSceneName() == scenes::MainMenu; ++i) {
        frame();
        // Read only while the menu scene is still active; after the change the bar no longer
        // exists.
        if (engine->activeSceneName() == scenes::MainMenu) bars.push_back(bar());
    }
    EXPECT_EQ(engine->activeSceneName(), "Level7");
    EXPECT_FALSE(levels() && levels()->check);
    for (float b : bars) {
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 100.0f);
    }
    EXPECT_EQ(bars.front(), 0.0f) << "the first value comes in the frame of the press";
    // A rise of exactly 1 between two frames would mean the hand-overs' fill is running on the
    // same bar as the load.
    for (size_t i = 1; i < bars.size(); ++i) EXPECT_NE(bars[i], bars[i - 1] + 1.0f) << "not the hand-overs' per-frame fill";
    engine->setTimeScale(1.0f);
}

// The whole text has to be a number that fits an int: a leading space, a trailing letter, a
// decimal point and a value past 2147483647 are all turned away. The stored level stays 2, and the
// complaint is the only thing logged.
TEST_F(MenusTest, ALevelNameThatIsNoNumberStopsTheChoice) {
    SetInt(keys::UnlockedLevel, 3);
    SetInt(keys::Level, 2);
    start();
    enterLevels();
    for (const char* bad : {"abc", "", "7a", " 3", "3.0", "99999999999"}) {
        SCOPED_TRACE(bad);
        rp::clearPlayedSounds();
        rp::log::Capture log;
        frame([&] { levels()->LoadLevel(bad); });
        EXPECT_EQ(log.lines(), std::vector<std::string>{"LoadLevel: '" + std::string(bad) + "' is not a level number"});
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(GetInt(keys::Level), 2);
        EXPECT_FALSE(shown("Canvas/Loading"));
        EXPECT_FALSE(shown("Canvas/LockDialog"));
    }
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), scenes::MainMenu);
}

TEST_F(MenusTest, AMissingLevelSceneLeavesTheMenuUsable) {
    // The count is put well above the number of levels so that the lock does not stop the choice
    // first: the level just past the last has to get as far as the load and fail there.
    SetInt(keys::UnlockedLevel, 30);
    start();
    enterLevels();
    rp::log::Capture log;
    frame([&] { levels()->LoadLevel(std::to_string(catalogue::levelCount() + 1)); });
    EXPECT_TRUE(shown("Canvas/Loading"));
    frames(4);
    EXPECT_EQ(engine->activeSceneName(), scenes::MainMenu);
    EXPECT_FALSE(shown("Canvas/Loading")) << "no bar left hanging over a menu that stays";
    EXPECT_TRUE(shown(LS));
    press("Canvas/LevelSelection/Grid/Level2");
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "Level2");
}

// The back key while a chosen level loads asks for no interstitial and does not turn back:
// the level opens uncovered.
TEST_F(MenusTest, BackKeyWhileALevelLoadsDoesNothing) {
    start();
    // Needed for the count of 0 at the end to mean anything: with a manager that logs nothing, the
    // test would pass even if an interstitial had been asked for.
    ASSERT_TRUE(adsReport());
    enterLevels();
    rp::log::Capture log;
    press("Canvas/LevelSelection/Grid/Level1");
    ASSERT_TRUE(shown("Canvas/Loading"));
    rp::Input::setKey("Escape", true);
    frame();
    rp::Input::setKey("Escape", false);
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "Level1");
    EXPECT_EQ(count(log, kNotReady), 0) << "an interstitial was asked for";
}

// Level 4 is stored from before and is unlocked, yet selectlevel() without a press on a tile takes
// level 1: the stored choice of an earlier visit is not used again.
TEST_F(MenusTest, SelectLevelRightAfterEnteringChoosesLevelOne) {
    SetInt(keys::UnlockedLevel, 5);
    SetInt(keys::Level, 4);
    start();
    enterLevels();
    frame([&] { levels()->selectlevel(); });
    EXPECT_EQ(GetInt(keys::Level), 1);
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "Level1");
}

TEST_F(MenusTest, LockDialogOkClosesAfterItsAnimation) {
    start();
    enterLevels();
    press("Canvas/LevelSelection/Grid/Level5");
    ASSERT_TRUE(shown("Canvas/LockDialog"));
    press("Canvas/LockDialog/Box/OK");
    EXPECT_TRUE(levels()->animlock->GetBool("exit"));
    advance(0.9);
    EXPECT_TRUE(shown("Canvas/LockDialog"));
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/LockDialog"));
}

// The first entry sets the count to 1, so two calls make 3 and the overlays of levels 1 to 3 go at
// once, while UnlockLevelAdd stays at 1 however often the button is used. At the largest int the
// count stays where it is.
TEST_F(MenusTest, UnlockButtonRaisesTheCountWithoutLimit) {
    start();
    enterLevels();
    frame([&] { levels()->unlocklevelbutton(); });
    frame([&] { levels()->unlocklevelbutton(); });
    EXPECT_EQ(GetInt(keys::UnlockedLevel), 3);
    EXPECT_EQ(GetInt(keys::UnlockLevelAdd), 1);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(shown("Canvas/LevelSelection/Grid/Level" + std::to_string(n) + "/Lock"), n > 3) << n;
    SetInt(keys::UnlockedLevel, 15);
    frame([&] { levels()->unlocklevelbutton(); });
    EXPECT_EQ(GetInt(keys::UnlockedLevel), 16);
    SetInt(keys::UnlockedLevel, 2147483647);
    frame([&] { levels()->unlocklevelbutton(); });
    EXPECT_EQ(GetInt(keys::UnlockedLevel), 2147483647) << "the count cannot wrap to negative";
}

// Two rounds between the level selection and the showroom must give two requests. This differs
// from Play, which asks once in a run, so a guard like that one must not be shared with Back.
TEST_F(MenusTest, EveryBackFromTheLevelsShowsAnInterstitial) {
    start();
    if (!adsReport()) GTEST_SKIP() << "the ad manager does not log its interstitial calls yet";
    enterLevels();
    rp::log::Capture log;
    for (int i = 0; i < 2; ++i) {
        press("Canvas/LevelSelection/Back");
        advance(1.05);
        ASSERT_TRUE(shown(VS));
        press("Canvas/VehicleSelection/Next");
        advance(1.05);
        ASSERT_TRUE(shown(LS));
    }
    EXPECT_EQ(count(log, kNotReady), 2);
}

// ---- start-up -------------------------------------------------------------------------------

TEST_F(MenusTest, StartUpSceneShowsTheTitleThenTheMenu) {
    // Builds the engine itself because start() would open the menu scene directly. The title is
    // still up after 3.4 s and the menu is there after 3.6 s and two frames.
    rp::EngineConfig cfg;
    cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
    makeEngine(cfg);
    ASSERT_TRUE(engine->openScene(scenes::Startup));
    frame();
    EXPECT_EQ(textAt("Canvas/Title"), "RAMPRIDER");
    advance(3.4);
    EXPECT_EQ(engine->activeSceneName(), scenes::Startup);
    advance(0.2);
    frames(2);
    EXPECT_EQ(engine->activeSceneName(), scenes::MainMenu);
    // A missing counter reads 1, so 2 means that the menu's arrival steps ran exactly once on the
    // way in from the start-up scene.
    EXPECT_EQ(GetInt(keys::ShowRateDialog), 2);
    EXPECT_EQ(engine->persistentScene().roots().size(), 1u) << "the menu's copy of the ad manager removed itself";
}

}  // namespace
