// The simulated ad SDKs, the dialog plugin and the `ads` automation command, without game code.
#include <gtest/gtest.h>

#include "sdks/ad_sim.h"
#include "sdks/mobile_ads.h"
#include "sdks/dialog_plugin.h"
#include "sdks/second_network.h"
#include "engine/automation.h"
#include "engine/input.h"
#include "engine/log.h"
#include "tests/ads_world.h"

namespace ma = rp::mobileads;
namespace sa = rp::secondads;
using rp::adsim::AdSim;
using rp::adsim::FullScreenKind;

namespace {

// A well-formed unit id, the first row of the Shapes test, so loads on it succeed or fail by the
// fill setting alone.
const std::string kUnit = "rp-sim-pub-7265706172696465/5000000001";

// An ad simulation on a clock the test moves by hand.
struct ManualSim {
    // Declared before `sim` on purpose: members are built in order, and the clock lambda handed to
    // `sim` reads `t`.
    double t = 0.0;
    AdSim sim{[this] { return t; }};
    // Fill on and half a second of latency are the starting point of each test here: a load begun
    // at 0 is due at 0.5. Blocked input is process-wide state, so a block left by an earlier test
    // is cleared first.
    ManualSim() {
        sim.setFill(true);
        sim.setLatency(0.5);
        rp::Input::setBlocked(false);
    }
    // The clock must move before the frame begins, because the simulation reads `t` to decide what
    // is due. Calling it twice with the same time is meaningful: the second call delivers events
    // that the first one raised too late for its own delivery.
    void at(double seconds) {
        t = seconds;
        sim.beginFrame();
    }
};

TEST(AdSimIds, Shapes) {
    struct Case {
        std::string id;
        bool unit, app;
    };
    // Each rejected row departs from a valid id in one respect, so a failure names the rule that
    // broke. Only the separator tells the valid kinds apart: a slash for a unit, a tilde for an
    // app.
    const Case cases[] = {
        {"rp-sim-pub-7265706172696465/5000000001", true, false},
        {"rp-sim-pub-7265706172696465~5000000000", false, true},
        {"rp-sim-pub-726570617269646/5000000001", false, false},    // 15-digit publisher
        {"rp-sim-pub-7265706172696465/500000000", false, false},    // 9-digit unit
        {"rp-sim-pub-7265706172696465/50000000012", false, false},  // 11-digit unit
        {"rp-sim-pub-72656a6172696465/5000000001", false, false},   // a letter in the digits
        {"xx-sim-pub-7265706172696465/5000000001", false, false},   // foreign prefix
        {"rp-sim-pub-7265706172696465-5000000001", false, false},   // wrong separator
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rp::adsim::isAdUnitId(c.id), c.unit) << c.id;
        EXPECT_EQ(rp::adsim::isAppId(c.id), c.app) << c.id;
        if (c.unit || c.app) {
            // The prefix with its dash is 11 characters, the publisher 16, the separator 1 and the
            // last number 10: 11 + 16 + 1 + 10 = 38.
            EXPECT_EQ(c.id.size(), 38u);
        }
    }
    // A device id is 32 hex digits in upper case; the last of the three is one digit short.
    EXPECT_TRUE(rp::adsim::isTestDeviceId("52414D50524944455253494D44455631"));
    EXPECT_FALSE(rp::adsim::isTestDeviceId("52414d50524944455253494d44455631"));  // lower case
    EXPECT_FALSE(rp::adsim::isTestDeviceId("52414D50524944455253494D4445563"));
}

TEST(AdSimGeometry, BannerRectangles) {
    using P = ma::AdPosition;
    struct Case {
        ma::AdSize size;
        P pos;
        int w, h;
        rp::adsim::PixelRect want;
    };
    // The scale is height / 360, but not below 1. At 1080 it is 3, so the 300 × 250 rectangle
    // becomes 900 × 750 and its bottom placement starts at 1080 - 750 = 330. Centred on 1280 × 720
    // at scale 2 it is 600 × 500, starting at (1280 - 600) / 2 = 340 and (720 - 500) / 2 = 110.
    const Case cases[] = {
        // 1280 × 720: two pixels a unit.
        {ma::AdSize::SmartBanner(), P::Top, 1280, 720, {0, 0, 1280, 64}},
        {ma::AdSize::SmartBanner(), P::Bottom, 1280, 720, {0, 656, 1280, 64}},
        {ma::AdSize::Banner(), P::TopLeft, 1280, 720, {0, 0, 640, 100}},
        {ma::AdSize::Banner(), P::TopRight, 1280, 720, {640, 0, 640, 100}},
        {ma::AdSize::Banner(), P::BottomLeft, 1280, 720, {0, 620, 640, 100}},
        {ma::AdSize::Banner(), P::BottomRight, 1280, 720, {640, 620, 640, 100}},
        {ma::AdSize::MediumRectangle(), P::Center, 1280, 720, {340, 110, 600, 500}},
        {ma::AdSize::MediumRectangle(), P::BottomLeft, 1920, 1080, {0, 330, 900, 750}},
        // Below 360 pixels tall a unit stays one pixel.
        {ma::AdSize::Banner(), P::Top, 480, 320, {80, 0, 320, 50}},
        {ma::AdSize::SmartBanner(), P::Top, 480, 320, {0, 0, 480, 32}},
    };
    for (const auto& c : cases) {
        auto r = rp::adsim::bannerRect(c.size, c.pos, c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << int(c.pos) << " " << c.w;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << int(c.pos) << " " << c.w;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << int(c.pos) << " " << c.w;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << int(c.pos) << " " << c.w;
    }
}

TEST(AdSimLoads, OutcomeAfterLatencyNeverInsideTheCall) {
    ManualSim m;
    // The ad is not handed the simulation: it reaches the live one through shared state, so a
    // ManualSim has to exist before ads are used.
    auto ad = ma::InterstitialAd::create(kUnit);
    int loaded = 0;
    ad->OnAdLoaded.add([&] { ++loaded; });
    ad->LoadAd(ma::AdRequest::Builder().Build());
    // Delivers without moving the clock, so a load that completed at once would be caught here.
    m.sim.deliver();
    EXPECT_EQ(loaded, 0) << "delivered inside the call that caused it";
    m.at(0.49);
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(ad->IsLoaded());
    // The deadline is inclusive: nothing at 0.49, loaded at exactly 0.5.
    m.at(0.5);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad->IsLoaded());
}

TEST(AdSimLoads, FillIsDecidedWhenTheLoadStarts) {
    ManualSim m;
    auto first = ma::RewardedAd::create(kUnit);
    std::string failure;
    first->OnAdFailedToLoad.add([&](const ma::AdFailedToLoadEventArgs& a) { failure = a.Message; });
    first->LoadAd({});
    // Switched between the two loads, while the first is still pending. Both come due by 1.0, yet
    // the first keeps the fill it started with and only the second fails.
    m.sim.setFill(false);
    auto second = ma::RewardedAd::create(kUnit);
    second->LoadAd({});
    m.at(1.0);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_FALSE(second->IsLoaded());
    EXPECT_EQ(second->state(), ma::LoadState::Failed);
    EXPECT_TRUE(failure.empty());
}

TEST(AdSimLoads, MalformedUnitIsLoggedOnceAndEveryLoadFails) {
    rp::log::Capture log;
    ManualSim m;
    std::vector<std::string> failures;
    // Keeps both ads alive past the loop. An ad whose last reference is gone reports nothing, so
    // without this no failure would arrive.
    std::vector<std::shared_ptr<ma::InterstitialAd>> ads;
    for (int i = 0; i < 2; ++i) {
        auto ad = ma::InterstitialAd::create("not-an-id");
        ad->OnAdFailedToLoad.add([&](const ma::AdFailedToLoadEventArgs& a) { failures.push_back(a.Message); });
        ad->LoadAd({});
        ads.push_back(ad);
    }
    m.at(1.0);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], rp::adsim::kInvalidUnitMessage);
    auto lines = log.lines();
    // Two ads share the bad id and both fail, but the warning is written once for the id, not once
    // for each load.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ads: malformed ad unit id \"not-an-id\"; its loads fail"), 1);
}

TEST(AdSimLoads, DroppedOrReleasedObjectsReportNothing) {
    ManualSim m;
    int events = 0;
    auto dropped = ma::RewardedAd::create(kUnit);
    dropped->OnAdLoaded.add([&] { ++events; });
    dropped->LoadAd({});
    // The handler captures only the counter, not the ad, so this drops the last reference while
    // the load is pending.
    dropped.reset();
    auto released = ma::BannerView::create(kUnit, ma::AdSize::Banner(), ma::AdPosition::Top);
    released->OnAdLoaded.add([&] { ++events; });
    released->LoadAd({});
    released->Destroy();
    // Showing after Destroy must not bring the banner back, neither as visible nor in the list of
    // live banners.
    released->Show();
    m.at(1.0);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(released->visible());
    EXPECT_TRUE(m.sim.liveBanners().empty());
}

TEST(AdSimLoads, EventsRaisedByAHandlerWaitForTheNextDelivery) {
    ManualSim m;
    m.sim.setLatency(0.0);
    auto ad = ma::InterstitialAd::create(kUnit);
    int loads = 0;
    // Reloading from the handler with no latency must not spin inside one delivery.
    ad->OnAdLoaded.add([&] {
        ++loads;
        ad->LoadAd({});
    });
    ad->LoadAd({});
    // Each call makes one delivery at the same instant. The handler's reload is due at once, but
    // its event waits for the second call, so the count goes 1, then 2.
    m.at(0.0);
    EXPECT_EQ(loads, 1);
    m.at(0.0);
    EXPECT_EQ(loads, 2);
}

TEST(AdSimFullScreen, InterstitialBlocksInputUntilClosed) {
    ManualSim m;
    auto ad = ma::InterstitialAd::create(kUnit);
    std::vector<std::string> seen;
    ad->OnAdOpening.add([&] { seen.push_back("opening"); });
    ad->OnAdClosed.add([&] { seen.push_back("closed"); });
    ad->LoadAd({});
    m.at(0.5);
    // Show changes the screen, the input block and the loaded flag at once, while the opening
    // event waits for a delivery. That is why `seen` is still empty below.
    ad->Show();
    EXPECT_EQ(m.sim.fullScreen(), FullScreenKind::Interstitial);
    EXPECT_TRUE(rp::Input::blocked());
    EXPECT_FALSE(ad->IsLoaded()) << "an interstitial shows once";
    EXPECT_TRUE(seen.empty());

    // A second full-screen ad cannot cover the first.
    auto other = ma::RewardedAd::create(kUnit);
    std::string refused;
    other->OnAdFailedToShow.add([&](const ma::AdErrorEventArgs& a) { refused = a.Message; });
    other->LoadAd({});
    m.at(1.0);
    // This ad was requested at 0.5 and is ready at 1.0, so the refusal comes from the screen being
    // taken and not from a missing load.
    other->Show();
    EXPECT_EQ(m.sim.fullScreen(), FullScreenKind::Interstitial);

    EXPECT_TRUE(m.sim.closeFullScreen());
    EXPECT_FALSE(rp::Input::blocked());
    // With nothing left on screen, closing reports false.
    EXPECT_FALSE(m.sim.closeFullScreen());
    // Delivers what is still queued, including the refusal raised by Show at 1.0.
    m.at(1.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"opening", "closed"}));
    EXPECT_FALSE(refused.empty());
}

TEST(AdSimFullScreen, RewardedVideoPaysOnceAfterFiveSeconds) {
    ManualSim m;
    auto ad = ma::RewardedAd::create(kUnit);
    std::vector<ma::Reward> rewards;
    ad->OnUserEarnedReward.add([&](const ma::Reward& r) { rewards.push_back(r); });
    ad->LoadAd({});
    m.at(0.5);
    ad->Show();
    m.at(2.5);
    // Shown at 0.5 and now 2.5: two of the five seconds have run, 2 / 5 = 0.4.
    EXPECT_NEAR(m.sim.rewardedProgress(), 0.4f, 1e-5);
    m.at(5.49);
    EXPECT_TRUE(rewards.empty());
    m.at(5.5);  // the timer pays ...
    m.at(5.5);  // ... and the event arrives with the next delivery
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].Type, "coins");
    EXPECT_EQ(rewards[0].Amount, 10.0);
    EXPECT_FALSE(m.sim.earnReward()) << "a video pays once";
    m.at(9.0);
    EXPECT_EQ(rewards.size(), 1u);
}

TEST(AdSimSecondNetwork, StartsByItselfAfterTwoSecondsOrWhenForced) {
    // The event hub outlives each simulation, so one handler hears both blocks below. It captures
    // a local, hence its removal before the test ends.
    auto& ev = sa::events();
    std::vector<bool> inits;
    int id = ev.didInitialize.add([&](bool s) { inits.push_back(s); });
    {
        ManualSim m;
        m.at(1.99);
        EXPECT_FALSE(sa::isInitialized());
        m.at(2.0);
        EXPECT_TRUE(sa::isInitialized());
        // The start happens in the frame that reaches 2.0; its event needs this further delivery.
        m.at(2.0);
        EXPECT_EQ(inits, std::vector<bool>{true});
    }
    {
        // The previous simulation ended with its block, so the network starts over uninitialized
        // here.
        ManualSim m;
        m.sim.startSecondNetwork();
        EXPECT_TRUE(sa::isInitialized());
        // A repeated start raises no second event: the two entries expected below are one from
        // each block.
        m.sim.startSecondNetwork();
        m.at(0.1);
        EXPECT_EQ(inits, (std::vector<bool>{true, true}));
    }
    ev.didInitialize.remove(id);
    EXPECT_FALSE(sa::isInitialized()) << "no simulation, no SDK";
}

TEST(AdSimSecondNetwork, ShowAsksFirstAndKeepsTheAdWhenRefused) {
    ManualSim m;
    m.sim.startSecondNetwork();
    auto& ev = sa::events();
    // Captured by reference, so flipping it later changes the handler's answer without registering
    // it again.
    bool allow = false;
    std::vector<std::string> seen;
    int q = ev.shouldDisplayInterstitial.add([&](const std::string& l) {
        seen.push_back("ask " + l);
        return allow;
    });
    int d = ev.didDisplayInterstitial.add([&](const std::string& l) { seen.push_back("display " + l); });
    int c = ev.didCloseInterstitial.add([&](const std::string& l) { seen.push_back("close " + l); });
    sa::cacheInterstitial(sa::kLocationDefault);
    m.at(0.5);
    ASSERT_TRUE(sa::hasInterstitial("Default"));
    sa::showInterstitial("Default");
    // The question is put and refused, so the cached ad stays and nothing covers the screen.
    m.at(0.6);
    EXPECT_TRUE(sa::hasInterstitial("Default"));
    EXPECT_EQ(m.sim.fullScreen(), FullScreenKind::None);
    allow = true;
    // The earlier answer is not remembered: the handler is asked again, which is why "ask Default"
    // appears twice in the expected list.
    sa::showInterstitial("Default");
    m.at(0.7);
    EXPECT_EQ(m.sim.fullScreen(), FullScreenKind::SecondInterstitial);
    EXPECT_TRUE(m.sim.closeFullScreen());
    m.at(0.8);
    EXPECT_EQ(seen, (std::vector<std::string>{"ask Default", "ask Default", "display Default", "close Default"}));
    // These handlers hold references to locals of this test, while the hub goes on living.
    ev.shouldDisplayInterstitial.remove(q);
    ev.didDisplayInterstitial.remove(d);
    ev.didCloseInterstitial.remove(c);
}

using DialogPlugin = EngineFixture;

TEST_F(DialogPlugin, ToastsQueueAndLastTheirTime) {
    double t = 0.0;
    auto& p = rp::DialogPlugin::get();
    p.reset();
    // The clock reads the local by reference, so assigning `t` is enough to move the plugin's
    // time; no frame runs in this test.
    p.setClock([&] { return t; });
    p.ShowLongToast("long");
    p.ShowToast("short");
    ASSERT_NE(p.currentToast(), nullptr);
    EXPECT_EQ(p.currentToast()->message, "long");
    t = 3.49;
    EXPECT_EQ(p.currentToast()->message, "long");
    // The long toast lasts 3.5 s and is gone at exactly that time. The short one then runs its 2
    // s, from 3.5 to 5.5. Asking for the current toast is what moves the queue on.
    t = 3.5;
    EXPECT_EQ(p.currentToast()->message, "short");
    t = 5.49;
    ASSERT_NE(p.currentToast(), nullptr);
    t = 5.5;
    EXPECT_EQ(p.currentToast(), nullptr);
    // Asked long after: it starts when asked, not when the last one ended.
    t = 100.0;
    p.ShowToast("later");
    // Started at 100, it lasts until 102. Counted from the previous end at 5.5, it would be long
    // over.
    t = 101.9;
    ASSERT_NE(p.currentToast(), nullptr);
    EXPECT_EQ(p.currentToast()->message, "later");
    p.reset();
}

TEST_F(DialogPlugin, ButtonsReportWithTheTag) {
    auto& p = rp::DialogPlugin::get();
    p.reset();
    std::vector<std::string> got;
    p.onPositive.add([&](const std::string& tag) { got.push_back("+" + tag); });
    p.onNegative.add([&](const std::string& tag) { got.push_back("-" + tag); });
    p.onNeutral.add([&](const std::string& tag) {
        got.push_back("~" + tag);
        // A listener may open the next dialog.
        p.ShowDialog("Again", "m", "OK", "", "Tag 004");
    });
    // The number of arguments picks the dialog: five give one button, six add a negative one,
    // seven a neutral one. The icon comes just before the tag and may be empty.
    p.ShowDialog("Test Title", "Test Message", "OK", "", "Tag 001");
    p.ShowDialog("Test Title", "Test Message", "Yes", "No", "test_dialog_icon", "Tag 002");
    p.ShowDialog("Test Title", "Test Message", "Yes", "No", "Neutral", "test_dialog_icon", "Tag 003");
    ASSERT_NE(p.currentDialog(), nullptr);
    EXPECT_TRUE(p.currentDialog()->icon.empty());
    // A refused press leaves the dialog open and reports nothing, so it adds no entry to `got`.
    EXPECT_FALSE(p.press(rp::DialogButton::Negative)) << "a one-button dialog has no negative button";
    EXPECT_EQ(p.currentDialog()->tag, "Tag 001");
    EXPECT_TRUE(p.press(rp::DialogButton::Positive));
    EXPECT_EQ(p.currentDialog()->icon, "test_dialog_icon");
    EXPECT_FALSE(p.press(rp::DialogButton::Neutral));
    EXPECT_TRUE(p.press(rp::DialogButton::Negative));
    EXPECT_EQ(p.currentDialog()->neutral, "Neutral");
    // The neutral handler opens Tag 004 during this press. Tag 003 was the last in the queue, so
    // the new dialog is the current one right after.
    EXPECT_TRUE(p.press(rp::DialogButton::Neutral));
    EXPECT_EQ(p.currentDialog()->tag, "Tag 004");
    EXPECT_TRUE(p.press(rp::DialogButton::Positive));
    EXPECT_EQ(p.currentDialog(), nullptr);
    EXPECT_FALSE(p.press(rp::DialogButton::Positive));
    EXPECT_EQ(got, (std::vector<std::string>{"+Tag 001", "-Tag 002", "~Tag 003", "+Tag 004"}));
    p.reset();
}

TEST_F(DialogPlugin, BindingIsTheSceneInstanceWhileItLives) {
    AdsWorld w;
    EXPECT_EQ(rp::DialogPluginBinding::Instance(), nullptr);
    ASSERT_TRUE(w.openScene("Dialogs", R"({"objects": [
        {"name": "Plugin", "components": [{"type": "DialogPluginBinding"}]},
        {"name": "Spare", "components": [{"type": "DialogPluginBinding"}]}]})"));
    // Two bindings are in the scene; the first one listed becomes the instance and the spare does
    // not replace it.
    auto* b = rp::DialogPluginBinding::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->go().name(), "Plugin");
    b->ShowLongToast("through the binding");
    // The binding passes the call to the process-wide plugin, so the toast shows up there.
    ASSERT_NE(rp::DialogPlugin::get().currentToast(), nullptr);
    EXPECT_EQ(rp::DialogPlugin::get().currentToast()->duration, rp::DialogPlugin::kLongToastSeconds);
    // Opening another scene ends the old one's components, which clears the instance.
    ASSERT_TRUE(w.openScene("Empty", R"({"objects": []})"));
    EXPECT_EQ(rp::DialogPluginBinding::Instance(), nullptr);
}

// The least a command needs to be called: input runs without a frame, no target is ever found and
// printed text is dropped.
struct NullContext : rp::automation::Context {
    void runFrame(const std::function<void()>& input) override {
        if (input) input();
    }
    rp::GameObject* resolveTarget(const std::string&, std::string* why) override {
        *why = "none";
        return nullptr;
    }
    void print(const std::string&) override {}
};

TEST(AdsCommand, ChangesTheSimulationOrRefuses) {
    const auto* cmd = rp::automation::findCommand("ads");
    ASSERT_NE(cmd, nullptr);
    NullContext ctx;
    using K = rp::automation::Result::Kind;
    // Has to come before the ManualSim below, since it checks the refusal with no simulation
    // alive.
    EXPECT_EQ((*cmd)(ctx, {"fill", "ok"}).kind, K::Error) << "no simulation running";

    ManualSim m;
    struct Case {
        std::vector<std::string> args;
        K want;
    };
    // The rows run in order on one simulation and their effects stay. Close and earn are refused
    // because no ad is on screen yet.
    const Case cases[] = {
        {{"fill", "fail"}, K::Ok},     {{"fill", "maybe"}, K::Error}, {{"fill"}, K::Error},
        {{"latency", "0.25"}, K::Ok},  {{"latency", "-1"}, K::Error}, {{"latency", "soon"}, K::Error},
        {{"close"}, K::Error},         {{"earn"}, K::Error},          {{"second-start"}, K::Ok},
        {{}, K::Error},                {{"bogus"}, K::Error},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        EXPECT_EQ((*cmd)(ctx, c.args).kind, c.want) << joined;
    }
    // Proves that refused arguments changed nothing: fill is still "fail" after "maybe", and
    // latency still 0.25 after "-1" and "soon".
    EXPECT_FALSE(m.sim.fillOk());
    EXPECT_DOUBLE_EQ(m.sim.latency(), 0.25);
    EXPECT_TRUE(sa::isInitialized());

    // A rewarded video showing: earn pays once, close ends it.
    m.sim.setFill(true);
    auto ad = ma::RewardedAd::create(kUnit);
    ad->LoadAd({});
    // The latency set by the command applies here: requested at 0, ready at 0.25.
    m.at(0.25);
    ad->Show();
    // Pays at once, without the five seconds of playing; the second earn is refused because the
    // video has already paid.
    EXPECT_EQ((*cmd)(ctx, {"earn"}).kind, K::Ok);
    EXPECT_EQ((*cmd)(ctx, {"earn"}).kind, K::Error);
    EXPECT_EQ((*cmd)(ctx, {"close"}).kind, K::Ok);
    EXPECT_EQ(m.sim.fullScreen(), FullScreenKind::None);
}

}  // namespace
