// The ad manager against the simulated SDKs, driven through engine frames of 0.1 s.
#include <gtest/gtest.h>

#include "ads/ads_plugin_script.h"
#include "sdks/second_network.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/gui.h"
#include "engine/overlay_painter.h"
#include "backends/ui/ui_module.h"
#include "tests/ads_world.h"

namespace ma = rp::mobileads;
namespace sa = rp::secondads;
using rp::adsim::FullScreenKind;

namespace {

// One object carrying the manager is enough for most cases here: SetUp finds it through Instance()
// and the tests drive it by calling its methods directly.
const char* kStartScene = R"({"objects": [{"name": "AdsManager", "components": [{"type": "AdsPluginScript"}]}]})";

// Opens the start scene but runs no frame, so a test chooses between the state before start-up and
// the settled state that startAndSettle() gives. `rewards` counts calls of onRewardedAdComplete,
// which lets a test tell no payout from one payout and from a double one.
struct AdsPluginTest : ::testing::Test {
    AdsWorld w;
    AdsPluginScript* ads = nullptr;
    int rewards = 0;

    // The ASSERT macros matter in SetUp: a fatal failure here makes gtest skip the test body, so
    // no test goes on to dereference a null `ads`.
    void SetUp() override {
        ASSERT_TRUE(w.openScene("Start", kStartScene));
        ads = AdsPluginScript::Instance();
        ASSERT_NE(ads, nullptr);
        ads->onRewardedAdComplete.AddListener([this] { ++rewards; });
    }
    // The first frame starts the SDK and asks for a rewarded video; let everything load.
    void startAndSettle() {
        w.frames(1);
        // A simulated load answers 0.5 s after its request. At 0.1 s a frame, 0.6 s covers that
        // with one frame to spare, which is why the same figure follows nearly every request
        // below.
        w.advance(0.6);
    }
};

TEST_F(AdsPluginTest, StartReportsAdaptersInMapOrderAndLoadsARewardedVideo) {
    startAndSettle();
    EXPECT_TRUE(ma::MobileAds::iOSAppPauseOnBackground());
    EXPECT_EQ(w.sim->initializeCalls, 1);
    int ready = w.indexOf("Adapter: rp.sim.MainNetwork is initialized.");
    int notReady = w.indexOf("Adapter: rp.sim.PartnerNetwork not ready.");
    // Checking `ready` first is needed: a missing line gives a negative index, and then any
    // position of the second line would pass the order check. If the second line is missing, the
    // comparison itself fails.
    ASSERT_GE(ready, 0);
    EXPECT_GT(notReady, ready);
    EXPECT_EQ(w.count("HandleRewardedAdLoaded event received"), 1);
    ASSERT_NE(ads->currentRewardedAd(), nullptr);
    EXPECT_TRUE(ads->currentRewardedAd()->IsLoaded());
}

TEST_F(AdsPluginTest, OperationsBeforeTheirFirstRequestDoNothing) {
    // Before the first frame nothing has been requested.
    ads->ShowBanner();
    // No frame has run, so these calls meet a manager that holds no ads. They have to stay silent
    // as well as harmless: the log must be empty at the end, without even a "not ready" line, and
    // no load may have been counted.
    ads->HideBanner();
    ads->ShowInterstitial();
    ads->DestroyInterstitial();
    ads->ShowRectangleAd();
    ads->HideRectangleAd();
    ads->ShowRewardedAd();
    EXPECT_FALSE(ads->isinterstitailaAvailable());
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(w.sim->loadsStarted(), 0);
}

TEST_F(AdsPluginTest, RequestsCarryTheTestDeviceUnderChildDirectedTreatment) {
    // The banner is requested before the first frame, so the settings must already be in place at
    // the request and cannot wait for the SDK to start. The child-directed tag is checked twice,
    // on the request itself and in the SDK's global configuration.
    ads->RequestBannerTop();
    const auto& req = ads->currentBanner()->lastRequest();
    ASSERT_EQ(req.testDevices.size(), 1u);
    EXPECT_TRUE(rp::adsim::isTestDeviceId(req.testDevices[0]));
    EXPECT_EQ(req.configuration.tagForChildDirectedTreatment, ma::TagForChildDirectedTreatment::True);
    EXPECT_EQ(ma::MobileAds::GetRequestConfiguration().tagForChildDirectedTreatment,
              ma::TagForChildDirectedTreatment::True);
}

TEST_F(AdsPluginTest, BannerRequestsUseTheirSizeAndPosition) {
    using P = ma::AdPosition;
    // One row for each banner request: the call, and the size and anchor it must produce. The
    // full-width anchors, top and bottom, take the smart size; the four corners take the standard
    // banner size.
    struct Case {
        std::function<void(AdsPluginScript&)> request;
        ma::AdSize size;
        P pos;
    };
    const Case cases[] = {
        {[](AdsPluginScript& a) { a.RequestBannerTop(); }, ma::AdSize::SmartBanner(), P::Top},
        {[](AdsPluginScript& a) { a.RequestBannerBottom(); }, ma::AdSize::SmartBanner(), P::Bottom},
        {[](AdsPluginScript& a) { a.RequestBannerTopLeft(); }, ma::AdSize::Banner(), P::TopLeft},
        {[](AdsPluginScript& a) { a.RequestBannerTopRight(); }, ma::AdSize::Banner(), P::TopRight},
        {[](AdsPluginScript& a) { a.RequestBannerBottomLeft(); }, ma::AdSize::Banner(), P::BottomLeft},
        {[](AdsPluginScript& a) { a.RequestBannerBottomRight(); }, ma::AdSize::Banner(), P::BottomRight},
    };
    for (const auto& c : cases) {
        // The rows run one after the other on the same manager with nothing hidden or released in
        // between. That makes the loop a replacement test too: after six requests the simulator
        // must hold one live banner, not six.
        c.request(*ads);
        const auto* b = ads->currentBanner();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), c.size) << int(c.pos);
        EXPECT_EQ(b->position(), c.pos);
    }
    // Each request released the one before: one banner exists.
    EXPECT_EQ(w.sim->liveBanners().size(), 1u);
}

// No frame runs before the first check, so the exact match on the log proves that the line comes
// from the request and does not wait for the load. Two requests therefore give two such lines but
// a single loaded event.
TEST_F(AdsPluginTest, ASecondBannerReplacesTheFirstAndTheLineIsWrittenAtTheRequest) {
    ads->RequestBannerTopRight();
    EXPECT_EQ(w.lines(), std::vector<std::string>{"**************Baner Loaded*************"});
    // Kept for comparing addresses and nothing else: the next request releases this banner, so the
    // pointer must not be dereferenced after it.
    const auto* firstView = ads->currentBanner();
    ads->RequestBannerTopRight();
    EXPECT_NE(ads->currentBanner(), firstView);
    EXPECT_EQ(w.count("**************Baner Loaded*************"), 2);
    w.advance(0.6);
    // The released first banner reports nothing; the second one loads and shows by itself.
    EXPECT_EQ(w.count("HandleAdLoaded event received"), 1);
    // ShowBanner() is not called anywhere in this test, so a visible banner here means that
    // loading alone put it on screen.
    EXPECT_TRUE(ads->currentBanner()->visible());
}

TEST_F(AdsPluginTest, AHiddenBannerIsReplacedByANewOneThatShowsOnceLoaded) {
    ads->RequestBannerTopRight();
    w.advance(0.6);
    // Hiding keeps the banner object, and ShowBanner() can bring the same one back. The second
    // hide is followed by a new request instead: the new banner is invisible until its load ends
    // and then shows, so the hidden state does not carry over to the replacement.
    ads->HideBanner();
    EXPECT_FALSE(ads->currentBanner()->visible());
    ads->ShowBanner();
    EXPECT_TRUE(ads->currentBanner()->visible());
    ads->HideBanner();
    ads->RequestBannerTopRight();
    EXPECT_FALSE(ads->currentBanner()->visible());
    w.advance(0.6);
    EXPECT_TRUE(ads->currentBanner()->visible());
    EXPECT_EQ(w.sim->liveBanners().size(), 1u);
}

TEST_F(AdsPluginTest, RectangleIsIndependentAndGoneForGoodWhenHidden) {
    ads->RequestBannerTopRight();
    // The number selects the anchor: 4 gives the bottom left and 6, further down, the centre. The
    // position is checked on the view because the log lines do not tell a rectangle from a banner.
    ads->RequestRectangle(4);
    w.advance(0.6);
    // The rectangle's lines are the banner's.
    EXPECT_EQ(w.count("HandleAdLoaded event received"), 2);
    // Both ads have loaded, yet this line appears once: a banner request writes it and a rectangle
    // request does not.
    EXPECT_EQ(w.count("**************Baner Loaded*************"), 1);
    const auto* rect = ads->currentRectangle();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->size(), ma::AdSize::MediumRectangle());
    EXPECT_EQ(rect->position(), ma::AdPosition::BottomLeft);
    EXPECT_TRUE(rect->visible());
    // Unlike the banner, a hidden rectangle does not come back through its show call. The view
    // object still exists, so it can be asked for its visibility, but it takes a new
    // RequestRectangle to get a rectangle on screen again.
    ads->HideRectangleAd();
    ads->ShowRectangleAd();
    EXPECT_FALSE(ads->currentRectangle()->visible());
    EXPECT_TRUE(ads->currentBanner()->visible());
    // An anchor that does not exist leaves things alone.
    ads->RequestRectangle(9);
    // A refused anchor must fail before anything is released: the old view is still the current
    // one, and the refusal is logged once with the number that was asked for.
    EXPECT_EQ(ads->currentRectangle(), rect);
    EXPECT_TRUE(w.count("RequestRectangle: no ad position 9") == 1);
    ads->RequestRectangle(6);
    w.advance(0.6);
    EXPECT_TRUE(ads->currentRectangle()->visible());
    EXPECT_EQ(ads->currentRectangle()->position(), ma::AdPosition::Center);
}

TEST_F(AdsPluginTest, ClosedInterstitialIsReplacedBeforeTheCloseIsLogged) {
    startAndSettle();
    ads->ShowInterstitial();  // nothing requested yet: nothing happens
    ads->RequestInterstitial();
    // Shown in the same frame as its request, before the 0.5 s load can end. This logs that it is
    // not ready, whereas the call before the request wrote nothing, so the count below is 1 and
    // not 2.
    ads->ShowInterstitial();
    EXPECT_EQ(w.count("Interstitial is not ready yet"), 1);
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::None);
    w.advance(0.6);
    EXPECT_TRUE(ads->isinterstitailaAvailable());

    ads->ShowInterstitial();
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::Interstitial);
    EXPECT_TRUE(rp::Input::blocked());
    // The full-screen state and the input block change at once with the show call, but the SDK's
    // opened event reaches the manager in the next frame.
    w.frames(1);
    EXPECT_EQ(w.count("HandleInterstitialOpened event received"), 1);

    // Remembered so that the spy can tell the ad that was shown from its replacement.
    const auto* shown = ads->currentInterstitial();
    int loadsAtCloseLine = -1;
    const rp::mobileads::InterstitialAd* adAtCloseLine = nullptr;
    // OnLine runs its callback at the moment the given line is logged. Looking at the state after
    // the frame would show that a replacement exists, but not whether it was requested before or
    // after the line was written.
    OnLine spy("HandleInterstitialClosed event received", [&] {
        loadsAtCloseLine = w.sim->loadsStarted();
        adAtCloseLine = ads->currentInterstitial();
    });
    // Taken before the close, so the value seen by the spy must be exactly one higher: the
    // replacement load has started by the time the close line is written. Input is free again
    // before the event arrives, as the next checks show.
    const int loadsBefore = w.sim->loadsStarted();
    ASSERT_TRUE(w.sim->closeFullScreen());
    EXPECT_FALSE(rp::Input::blocked());
    w.frames(1);
    EXPECT_EQ(loadsAtCloseLine, loadsBefore + 1);
    EXPECT_NE(adAtCloseLine, shown);
    // The replacement has been requested but not loaded, so availability goes from false to true
    // over the next 0.6 s.
    EXPECT_FALSE(ads->isinterstitailaAvailable());
    w.advance(0.6);
    EXPECT_TRUE(ads->isinterstitailaAvailable());
}

// A failed interstitial is asked for again, later each time, so one failure does not leave
// the rest of the run without interstitials and a failing network is not asked every frame.
TEST_F(AdsPluginTest, AFailedInterstitialIsAskedForAgainLaterEachTime) {
    startAndSettle();
    // Fill is turned off after the rewarded video has loaded, so the load counts below move for
    // the interstitial alone.
    w.sim->setFill(false);
    ads->RequestInterstitial();
    w.advance(0.6);
    EXPECT_EQ(w.count("HandleInterstitialFailedToLoad event received with message: No fill from ad server."), 1);
    // The load failed 0.5 s after the request: the retry is due 5 s after that.
    const int loads = w.sim->loadsStarted();
    // Counting from the request, the failure comes at 0.5 s and the retry is due at 5.5 s. The
    // clock now stands at 0.6 + 4.7 = 5.3 s, just short of it; the following 0.4 s takes it to 5.7
    // s, just past it.
    w.advance(4.7);
    EXPECT_EQ(w.sim->loadsStarted(), loads) << "not before five seconds";
    w.advance(0.4);
    EXPECT_EQ(w.sim->loadsStarted(), loads + 1);
    w.advance(0.6);
    EXPECT_EQ(w.count("HandleInterstitialFailedToLoad event received with message: No fill from ad server."), 2);
    // The second wait is twice as long; the network is back by then.
    w.sim->setFill(true);
    // The retry of about 5.5 s failed at about 6.0 s, so the next is due 10 s later, near 16.0 s.
    // The clock goes from 6.3 s to 15.8 s here, still too early. One more second reaches 16.8 s,
    // which leaves room for the 0.5 s load to finish as well.
    w.advance(9.5);
    EXPECT_EQ(w.sim->loadsStarted(), loads + 1);
    w.advance(1.0);
    EXPECT_EQ(w.sim->loadsStarted(), loads + 2);
    EXPECT_TRUE(ads->isinterstitailaAvailable());
    // A successful load has to do both: drop the planned retry, and set the failure count back to
    // zero so that a later failure waits 5 s again and not 20 s.
    EXPECT_FALSE(ads->interstitialRetry().planned());
    EXPECT_EQ(ads->interstitialRetry().failures, 0) << "a load that works starts the waits over";
    ads->ShowInterstitial();
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::Interstitial);
}

// Destroyed on purpose, it stays destroyed: no planned retry brings it back.
TEST_F(AdsPluginTest, DestroyingTheInterstitialCancelsItsRetry) {
    startAndSettle();
    // Fill goes off only after the start-up video has loaded, so the failure that plans a retry is
    // the interstitial's.
    w.sim->setFill(false);
    ads->RequestInterstitial();
    w.advance(0.6);
    ads->DestroyInterstitial();
    // Read after the destroy. The 30 s that follow are far longer than the 5 s wait planned by the
    // single failure, so a retry that had survived would show up as an extra load.
    const int loads = w.sim->loadsStarted();
    w.advance(30.0);
    EXPECT_EQ(w.sim->loadsStarted(), loads);
}

TEST(AdRetry, WaitsDoubleFromFiveSecondsUpToFiveMinutes) {
    AdsPluginScript::Retry retry;
    std::vector<double> waits;
    // The clock stays at 1000 for the ten failures, so dueAt minus 1000 is the wait itself. It
    // doubles from 5 s to 160 s; the seventh would be 320 s and is held at 300 s, as are those
    // after it.
    for (int i = 0; i < 10; ++i) {
        retry.failed(1000.0);
        waits.push_back(retry.dueAt - 1000.0);
    }
    EXPECT_EQ(waits, (std::vector<double>{5, 10, 20, 40, 80, 160, 300, 300, 300, 300}));
    // A wait computed by doubling without a limit on the exponent would leave the range of its
    // type long before a thousand failures. The result has to stay at the cap.
    for (int i = 0; i < 1000; ++i) retry.failed(0.0);
    EXPECT_EQ(retry.dueAt, 300.0) << "no overflow however long it fails";
    // due() turns true when the clock reaches dueAt exactly, and that answer uses up the plan:
    // asked again at 301 it says false. Callers must therefore start the load on the one true
    // answer. Another failure is needed to plan the next try.
    EXPECT_FALSE(retry.due(299.9));
    EXPECT_TRUE(retry.due(300.0));
    EXPECT_FALSE(retry.due(301.0)) << "once";
    retry.succeeded();
    retry.failed(0.0);
    EXPECT_EQ(retry.dueAt, 5.0);
}

TEST_F(AdsPluginTest, DestroyedInterstitialShowsNothing) {
    ads->RequestInterstitial();
    w.advance(0.6);
    ads->DestroyInterstitial();
    EXPECT_FALSE(ads->isinterstitailaAvailable());
    // An interstitial that was requested and then destroyed still counts as not ready, so this
    // call logs that line. Without any request it would have logged nothing.
    ads->ShowInterstitial();
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::None);
    EXPECT_EQ(w.count("Interstitial is not ready yet"), 1);
}

TEST_F(AdsPluginTest, EachUnansweredRewardedPressToastsAndStartsAFreshLoad) {
    // Fill is off before the first frame, so the rewarded video requested at start-up fails and
    // the first press already finds nothing to show.
    w.sim->setFill(false);
    startAndSettle();
    ASSERT_EQ(w.count("HandleRewardedAdFailedToLoad event received with message: No fill from ad server."), 1);
    // The toast comes first, then the new load, then the line.
    int toastsAtLine = 0, loadsAtLine = 0;
    // Records how many toasts are queued and how many loads have started when the line is written.
    // Since both have already gone up by then, the line must come last of the three.
    OnLine spy("Rewarded ad is not ready yet", [&] {
        toastsAtLine = static_cast<int>(rp::DialogPlugin::get().queuedToasts());
        loadsAtLine = w.sim->loadsStarted();
    });
    std::vector<const ma::RewardedAd*> objects;
    const int loads = w.sim->loadsStarted();
    for (int i = 1; i <= 3; ++i) {
        // No frame runs between the presses, so the toast, the new load and the line all have to
        // happen inside the call. On press i the spy sees i toasts and i loads more than before,
        // which means that a load still on its way does not hold back the next one.
        ads->ShowRewardedAd();
        EXPECT_EQ(toastsAtLine, i);
        EXPECT_EQ(loadsAtLine, loads + i);
        objects.push_back(ads->currentRewardedAd());
    }
    // Neighbours are compared because a press replaces the object left by the one before. The
    // first and third are left out of it: an allocator may reuse the address of a released object.
    EXPECT_NE(objects[0], objects[1]);
    EXPECT_NE(objects[1], objects[2]);
    EXPECT_EQ(w.count("Rewarded ad is not ready yet"), 3);
    const auto* toast = rp::DialogPlugin::get().currentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message, "Sorry! no Video is available Right Now Try again Later");
    EXPECT_EQ(toast->duration, rp::DialogPlugin::kLongToastSeconds);
    w.advance(0.6);
    // The extra loads have had time to fail by now, and a press without a video must not pay.
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsPluginTest, EarnedRewardIsLoggedBeforeTheListenersAndCloseRequestsAnother) {
    startAndSettle();
    const std::string rewardLine = "HandleRewardedAdRewarded event received for 10 coins";
    bool lineBeforeListener = false;
    // A second listener on the same event. If it finds the line in the log when it is called, the
    // line was written before the listeners ran.
    ads->onRewardedAdComplete.AddListener([&] { lineBeforeListener = w.count(rewardLine) == 1; });
    ads->ShowRewardedAd();
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::Rewarded);
    w.frames(1);
    EXPECT_EQ(w.count("HandleRewardedAdOpening event received"), 1);
    // Stands for watching the video to the end. The reward is an SDK event of its own, separate
    // from the close, and like the others it reaches the manager one frame later.
    ASSERT_TRUE(w.sim->earnReward());
    w.frames(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(lineBeforeListener);
    // The ad that has just paid. Closing it must put a different object in its place, with the new
    // load started before the close line is logged.
    const auto* watched = ads->currentRewardedAd();
    int loadsAtCloseLine = -1;
    OnLine spy("HandleRewardedAdClosed event received", [&] { loadsAtCloseLine = w.sim->loadsStarted(); });
    const int loads = w.sim->loadsStarted();
    w.sim->closeFullScreen();
    w.frames(1);
    EXPECT_EQ(loadsAtCloseLine, loads + 1);
    EXPECT_NE(ads->currentRewardedAd(), watched);
    // Long enough for the replacement to load and for any repeated payout to show: the count stays
    // at one for one video watched.
    w.advance(10.0);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsPluginTest, RewardedVideoClosedEarlyOrFailingToShowPaysNothing) {
    startAndSettle();
    ads->ShowRewardedAd();
    // The video is closed without earnReward(), so the close event arrives with no reward before
    // it. The 0.6 s after it also loads the replacement, which the second half of the test needs.
    w.advance(2.0);
    w.sim->closeFullScreen();
    w.advance(0.6);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(w.count("HandleRewardedAdClosed event received"), 1);

    // Another full-screen ad is up: the rewarded video cannot show, and a new one is asked for.
    ads->RequestInterstitial();
    w.advance(0.6);
    ads->ShowInterstitial();
    int loadsAtLine = -1;
    const std::string failLine =
        "HandleRewardedAdFailedToShow event received with message: Another full-screen ad is already showing.";
    OnLine spy(failLine, [&] { loadsAtLine = w.sim->loadsStarted(); });
    const int loads = w.sim->loadsStarted();
    // The rewarded video is loaded at this point, so the failure comes from the interstitial that
    // covers the screen and not from a missing ad. The spy again checks the order: a new load
    // first, then the line.
    ads->ShowRewardedAd();
    w.frames(1);
    EXPECT_EQ(w.count(failLine), 1);
    EXPECT_EQ(loadsAtLine, loads + 1);
    w.advance(6.0);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsPluginTest, ACopyArrivingWithALaterSceneRemovesItself) {
    startAndSettle();
    ads->RequestBannerTopRight();
    w.advance(0.6);
    const auto* banner = ads->currentBanner();
    // The later scene brings an ad manager of its own, while the first one and its banner have to
    // survive the scene change. The object named Other has no manager on it.
    ASSERT_TRUE(w.openScene("Later", R"({"objects": [
        {"name": "AdsManager", "components": [{"type": "AdsPluginScript"}]},
        {"name": "Other"}]})"));
    w.frames(2);
    EXPECT_EQ(AdsPluginScript::Instance(), ads);
    EXPECT_EQ(ads->currentBanner(), banner);
    EXPECT_TRUE(banner->visible());
    int managers = 0;
    // Instance() would return the first manager even if the copy were still there, so the managers
    // are counted over all objects. The handler total below checks the same from the event side:
    // 19 and not 38.
    w.engine->forEachObject([&](rp::GameObject& o) { managers += o.GetComponent<AdsPluginScript>() ? 1 : 0; });
    EXPECT_EQ(managers, 1);
    // The copy attached its handlers on activation and took them away when it went.
    EXPECT_EQ(sa::events().totalHandlers(), 19u);
    EXPECT_EQ(w.sim->initializeCalls, 1);
}

// ---- the second network ------------------------------------------------------------------

TEST_F(AdsPluginTest, SecondNetworkBeforeStartOnlySetsOptions) {
    // No frame has run and the second network is not started, so this call logs that state and
    // sets the auto-cache and consent options. No interstitial is cached by it, neither now nor
    // after 1.9 s.
    ads->RequestChartboost();
    EXPECT_EQ(w.lines(), std::vector<std::string>{"Is Initialized: False"});
    EXPECT_TRUE(sa::getAutoCacheAds());
    EXPECT_EQ(sa::dataUseConsents(), std::vector<sa::DataUseConsent>{sa::DataUseConsent::NoBehavioral});
    w.advance(1.9);
    EXPECT_FALSE(sa::hasInterstitial("Default"));
    w.advance(0.2);
    EXPECT_EQ(w.count("didInitialize: True"), 1);
    // Started: a request caches without a word.
    const size_t before = w.lines().size();
    // The same call on a started network takes the other path: it begins caching, which ends
    // within 0.6 s, and it writes no state line. Comparing the log sizes proves that silence.
    ads->RequestChartboost();
    EXPECT_EQ(w.lines().size(), before);
    w.advance(0.6);
    EXPECT_TRUE(sa::hasInterstitial("Default"));
    EXPECT_EQ(w.count("didCacheInterstitial: Default"), 1);
}

TEST_F(AdsPluginTest, SecondNetworkInterstitialShowsAndIsRecachedOnClose) {
    // Starts the second network straight away, which spares the test the wait of about two seconds
    // seen above.
    w.sim->startSecondNetwork();
    w.frames(1);
    ads->RequestChartboost();
    w.advance(0.6);
    w.sim->second().autoCache = false;  // so the close handler's own request can be seen
    ads->ShowChartBoost();
    w.frames(1);
    // The network asks for permission before it displays. The two lines must be neighbours, so the
    // test finds the first and expects the second at the next index.
    const int ask = w.indexOf("shouldDisplayInterstitial @Default : True");
    ASSERT_GE(ask, 0);
    EXPECT_EQ(w.indexOf("didDisplayInterstitial: Default"), ask + 1);
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::SecondInterstitial);

    // Starts as false, so the test fails if the close line never appears. With autoCache off, a
    // fetch for "Default" under way at that moment can only come from the manager's own close
    // handler.
    bool fetchingAtLine = false;
    OnLine spy("didCloseInterstitial: Default",
               [&] { fetchingAtLine = w.sim->second().fetchingInterstitials.count("Default") == 1; });
    w.sim->closeFullScreen();
    w.frames(1);
    const int dismissed = w.indexOf("didDismissInterstitial: Default");
    ASSERT_GE(dismissed, 0);
    EXPECT_EQ(w.indexOf("didCloseInterstitial: Default"), dismissed + 1);
    EXPECT_TRUE(fetchingAtLine);
    w.advance(0.6);
    EXPECT_TRUE(sa::hasInterstitial("Default"));
}

// A failed load of the second network is asked for again after a wait, not at once: at once
// was every frame for as long as it failed.
TEST_F(AdsPluginTest, SecondNetworkLoadFailureRequestsAgainLater) {
    w.sim->startSecondNetwork();
    w.sim->setFill(false);
    w.frames(1);
    ads->RequestChartboost();
    // Starts as true, the opposite of what is expected. If the failure line were never logged, the
    // spy would not run and the check for false below would fail instead of passing by accident.
    bool retriedAtLine = true;
    OnLine spy("didFailToLoadInterstitial: NoAdFound at location Default",
               [&] { retriedAtLine = w.sim->second().fetchingInterstitials.count("Default") == 1; });
    w.advance(0.6);
    EXPECT_FALSE(retriedAtLine);
    EXPECT_EQ(w.count("didFailToLoadInterstitial: NoAdFound at location Default"), 1);
    // The load failed at about 0.5 s, so the retry is due near 5.5 s. The clock is at 4.6 s here:
    // no fetch is running and no second failure was logged. One second later, at 5.6 s, the fetch
    // has begun but not ended; the last 0.6 s completes it.
    w.advance(4.0);
    EXPECT_EQ(w.sim->second().fetchingInterstitials.count("Default"), 0u);
    EXPECT_EQ(w.count("didFailToLoadInterstitial: NoAdFound at location Default"), 1) << "nothing asked meanwhile";
    w.sim->setFill(true);
    w.advance(1.0);
    EXPECT_EQ(w.sim->second().fetchingInterstitials.count("Default"), 1u);
    w.advance(0.6);
    EXPECT_TRUE(sa::hasInterstitial("Default"));
    EXPECT_EQ(ads->secondNetworkRetry().failures, 0);
}

TEST_F(AdsPluginTest, SecondNetworkRewardedVideoIsOnlyLogged) {
    w.sim->startSecondNetwork();
    w.frames(1);
    // The test talks to the network itself to cache and show the video, and the manager just hears
    // the events.
    sa::cacheRewardedVideo("Default");
    w.advance(0.6);
    sa::showRewardedVideo("Default");
    w.frames(1);
    ASSERT_TRUE(w.sim->earnReward());
    w.frames(1);
    w.sim->closeFullScreen();
    w.frames(1);
    const std::vector<std::string> want = {
        "didCacheRewardedVideo: Default",   "shouldDisplayRewardedVideo @Default : True",
        "willDisplayVideo: Default",        "didDisplayRewardedVideo: Default",
        "didCompleteRewardedVideo: reward 25 at location Default",
        "didDismissRewardedVideo: Default", "didCloseRewardedVideo: Default",
    };
    // Looks for each line after the place where the last one was found, so other lines may stand
    // between them but the order has to hold. A missing line gives a negative index, which fails
    // the comparison.
    int at = -1;
    for (const auto& line : want) {
        int i = w.indexOf(line, at + 1);
        EXPECT_GT(i, at) << line;
        at = i;
    }
    // The network reported a reward of 25, but that goes no further than the log:
    // onRewardedAdComplete is reserved for the main network's videos.
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsPluginTest, EveryHandlerWritesItsLine) {
    // The events are raised by hand, without the network behind them. This reaches handlers that
    // are awkward to trigger through play, and the unusual location shows that they log the
    // argument they were given and not a fixed "Default".
    auto& e = sa::events();
    const std::string L = "Somewhere";
    struct Case {
        std::function<void()> raise;
        std::string line;  // empty: no line at all
    };
    const Case cases[] = {
        {[&] { e.didInitialize.raise(false); }, "didInitialize: False"},
        {[&] { e.didDismissInterstitial.raise(L); }, "didDismissInterstitial: Somewhere"},
        {[&] { e.didClickInterstitial.raise(L); }, "didClickInterstitial: Somewhere"},
        {[&] { e.didCacheInterstitial.raise(L); }, "didCacheInterstitial: Somewhere"},
        {[&] { e.didDisplayInterstitial.raise(L); }, "didDisplayInterstitial: Somewhere"},
        {[&] { e.didFailToRecordClick.raise(L, sa::ClickError::UriInvalid); },
         "didFailToRecordClick: UriInvalid at location: Somewhere"},
        {[&] { e.didFailToLoadRewardedVideo.raise(L, sa::ImpressionError::NetworkFailure); },
         "didFailToLoadRewardedVideo: NetworkFailure at location Somewhere"},
        {[&] { e.didDismissRewardedVideo.raise(L); }, "didDismissRewardedVideo: Somewhere"},
        {[&] { e.didCloseRewardedVideo.raise(L); }, "didCloseRewardedVideo: Somewhere"},
        {[&] { e.didClickRewardedVideo.raise(L); }, "didClickRewardedVideo: Somewhere"},
        {[&] { e.didCacheRewardedVideo.raise(L); }, "didCacheRewardedVideo: Somewhere"},
        {[&] { EXPECT_TRUE(e.shouldDisplayRewardedVideo.ask(L)); }, "shouldDisplayRewardedVideo @Somewhere : True"},
        {[&] { e.didCompleteRewardedVideo.raise(L, 7); }, "didCompleteRewardedVideo: reward 7 at location Somewhere"},
        {[&] { e.didDisplayRewardedVideo.raise(L); }, "didDisplayRewardedVideo: Somewhere"},
        {[&] { e.willDisplayVideo.raise(L); }, "willDisplayVideo: Somewhere"},
        {[&] { e.didPauseClickForConfirmation.raise(); }, ""},
    };
    for (const auto& c : cases) {
        // Each row starts from an empty log and compares all of it, so a handler that writes a
        // second line fails just like one that writes none.
        w.log.clear();
        c.raise();
        if (c.line.empty())
            EXPECT_TRUE(w.lines().empty());
        else
            EXPECT_EQ(w.lines(), std::vector<std::string>{c.line});
    }
    // A close asks the network again first (before it starts, that logs its state); a failure
    // plans asking again later.
    w.log.clear();
    // The network has not started, so a request made by this handler would add an "Is Initialized:
    // False" line. The log holds the failure line alone, which proves that the handler planned a
    // retry and did not ask at once.
    e.didFailToLoadInterstitial.raise(L, sa::ImpressionError::Internal);
    EXPECT_EQ(w.lines(), (std::vector<std::string>{"didFailToLoadInterstitial: Internal at location Somewhere"}));
    EXPECT_TRUE(ads->secondNetworkRetry().planned());
    w.log.clear();
    // Here the request is made immediately, and its state line stands before the close line: the
    // handler asks first and logs afterwards.
    e.didCloseInterstitial.raise(L);
    EXPECT_EQ(w.lines(), (std::vector<std::string>{"Is Initialized: False", "didCloseInterstitial: Somewhere"}));
    w.log.clear();
    EXPECT_TRUE(e.shouldDisplayInterstitial.ask(L));
    EXPECT_EQ(w.lines(), std::vector<std::string>{"shouldDisplayInterstitial @Somewhere : True"});
}

TEST_F(AdsPluginTest, DeactivationDetachesAllNineteenAndReactivationAttachesOnce) {
    auto& e = sa::events();
    // Reads the handler count of every event anew at each call and expects the same number in all
    // of them. The list and the loop bound of 19 belong together; a new event needs both changed,
    // along with the totals of 19 in the other tests.
    auto each = [&](size_t n) {
        const size_t sizes[] = {
            e.didInitialize.size(),           e.didFailToLoadInterstitial.size(), e.didDismissInterstitial.size(),
            e.didCloseInterstitial.size(),    e.didClickInterstitial.size(),      e.didCacheInterstitial.size(),
            e.shouldDisplayInterstitial.size(), e.didDisplayInterstitial.size(),  e.didFailToRecordClick.size(),
            e.didFailToLoadRewardedVideo.size(), e.didDismissRewardedVideo.size(), e.didCloseRewardedVideo.size(),
            e.didClickRewardedVideo.size(),   e.didCacheRewardedVideo.size(),     e.shouldDisplayRewardedVideo.size(),
            e.didCompleteRewardedVideo.size(), e.didDisplayRewardedVideo.size(), e.didPauseClickForConfirmation.size(),
            e.willDisplayVideo.size(),
        };
        for (size_t i = 0; i < 19; ++i) EXPECT_EQ(sizes[i], n) << "event " << i;
    };
    each(1);
    // Both changes of state take effect inside SetActive(), with no frame in between. The raised
    // event then confirms that a detached handler really is silent.
    ads->go().SetActive(false);
    each(0);
    e.didCacheInterstitial.raise("Default");
    EXPECT_EQ(w.count("didCacheInterstitial: Default"), 0);
    ads->go().SetActive(true);
    // Switching off and on again repeatedly must not pile up handlers. One handler per event and
    // one line per raised event show that attaching and detaching stay in balance.
    ads->go().SetActive(false);
    ads->go().SetActive(true);
    each(1);
    e.didCacheInterstitial.raise("Default");
    EXPECT_EQ(w.count("didCacheInterstitial: Default"), 1);
}

using AdsPluginTeardown = EngineFixture;

TEST_F(AdsPluginTeardown, NoHandlerOutlivesTheAdManager) {
    {
        // The world lives in an inner scope so that its destructor runs before the checks below.
        // The event table outlives it, and a handler left there would point to a destroyed
        // manager.
        AdsWorld w;
        ASSERT_TRUE(w.openScene("Start", kStartScene));
        w.frames(1);
        EXPECT_EQ(sa::events().totalHandlers(), 19u);
    }
    EXPECT_EQ(sa::events().totalHandlers(), 0u);
    EXPECT_EQ(AdsPluginScript::Instance(), nullptr);
}

// ---- taps on the ads, through the UI module's pointer routing --------------------------------

// Counts the taps that get past the ads: a button over the whole canvas and an
// immediate-mode button over the whole screen.
class TapCounter : public rp::Component {
public:
    // Registers Hit under the name that the button in kTapScene refers to in its onClick entry.
    // Renaming it here means renaming it there.
    static void Reflect(rp::ClassBuilder<TapCounter>& c) { c.method("Hit", &TapCounter::Hit); }
    void Hit() { ++widgetTaps; }
    void OnGUI() override {
        // The rectangle matches the 1280 by 720 screen set in AdsTapTest::SetUp, so a tap anywhere
        // that is not held back by something above it is counted here.
        if (rp::GUI::Button({0, 0, 1280, 720}, "Under")) ++guiTaps;
    }
    // The two counters are separate because the widget and the immediate-mode button receive input
    // by different routes, and an ad might block one of them and not the other.
    int widgetTaps = 0;
    int guiTaps = 0;
};
RP_COMPONENT(TapCounter)

const char* kTapScene = R"({"objects": [
  {"name": "AdsManager", "components": [{"type": "AdsPluginScript"}]},
  {"name": "Counter", "components": [{"type": "TapCounter"}]},
  {"name": "Canvas", "components": [
     {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
     {"type": "Image", "color": [0, 0, 0, 1]},
     {"type": "Button", "onClick": [{"target": "@Counter", "component": "TapCounter", "method": "Hit"}]}]}
]})";

// What a script's `click` would reach, in the same frame.
class EngineContext : public rp::automation::Context {
public:
    // Keeps a reference to the engine, so the engine has to outlive the context. In AdsTapTest the
    // world is declared before it for that reason.
    explicit EngineContext(rp::Engine& e) : engine(e) {}
    void runFrame(const std::function<void()>& input) override { engine.runFrame(input); }
    rp::GameObject* resolveTarget(const std::string& word, std::string* why) override {
        // The reason is written whether or not the object is found, so it has a meaning only when
        // the result is null.
        if (why) *why = "no object " + word;
        return engine.findObject(word);
    }
    void print(const std::string&) override {}
    rp::Engine& engine;
};

// Runs the scene with the UI and dialog modules attached, so taps travel through the real pointer
// routing. Members are built in the order written: the world first, since the modules and the
// context depend on it.
struct AdsTapTest : ::testing::Test {
    AdsWorld w;
    rp::UIModule ui{rp::UIModuleOptions{false}};
    rp::DialogModule dialogs;  // made after the sim: its dialogs stand above the ads
    EngineContext ctx{*w.engine};
    AdsPluginScript* ads = nullptr;
    TapCounter* under = nullptr;

    void SetUp() override {
        // The size must agree with the 1280 and 720 passed to the rectangle functions below;
        // otherwise the computed taps would miss the ads.
        rp::headlessDevice().setSize(1280, 720);
        w.engine->addModule(&ui);
        w.engine->addModule(&dialogs);
        ASSERT_TRUE(w.openScene("Taps", kTapScene));
        ads = AdsPluginScript::Instance();
        under = w.engine->findObject("Counter")->GetComponent<TapCounter>();
        w.frames(1);
        w.sim->startSecondNetwork();  // its start-up line now, not in the middle of a case
        // Lets the start-up video load, which the rewarded steps of ScriptsClickTheAdsByName rely
        // on. The log is then cleared so that a case sees its own lines alone.
        w.advance(0.6);
        w.log.clear();
    }
    // The modules are members declared after the world, so they are destroyed before it. They have
    // to be taken out of the engine first, or it would be left with pointers to objects that no
    // longer exist.
    void TearDown() override {
        w.engine->removeModule(&dialogs);
        w.engine->removeModule(&ui);
    }
    // A press and a release in one frame, then a frame for the SDK's events to arrive.
    void tap(rp::Vec2 p) { drag(p, p); }
    void drag(rp::Vec2 from, rp::Vec2 to) {
        w.engine->runFrame([from, to] {
            rp::ui::pointerDown(from);
            rp::ui::pointerUp(to);
        });
        w.frames(1);
    }
    // Returns the lines written since the log was last cleared and empties it, so consecutive
    // checks do not see each other's lines.
    std::vector<std::string> takeLines() {
        auto l = w.lines();
        w.log.clear();
        return l;
    }
    rp::automation::Result click(const std::string& target) {
        return (*rp::automation::findCommand("click"))(ctx, {target});
    }
    static rp::Vec2 centre(const rp::adsim::PixelRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }
    // Works from size and position alone, so it also gives the place of a banner that is hidden or
    // failed to load.
    rp::Vec2 bannerCentre(const ma::BannerView& v) const { return centre(rp::adsim::bannerRect(v.size(), v.position(), 1280, 720)); }
    rp::Vec2 closeButton() const { return centre(rp::adsim::closeButtonRect(1280, 720)); }
};

using Lines = std::vector<std::string>;

TEST_F(AdsTapTest, ATappedAdOpensTheTestPageAndReportsEachStepInOrder) {
    struct Case {
        const char* what;
        std::function<rp::Vec2(AdsTapTest&)> show;  // puts the ad up and says where to tap it
        Lines onTap;
        Lines onPageClosed;
        // Banner and rectangle leave nothing behind once the page is closed. The interstitial was
        // already covering the game, so it is still there and input stays blocked until it is
        // closed too.
        FullScreenKind leftUnder;  // what still covers the game once the page is closed
    };
    const Case cases[] = {
        {"banner",
         [](AdsTapTest& t) {
             t.ads->RequestBannerTopLeft();
             t.w.advance(0.6);
             return t.bannerCentre(*t.ads->currentBanner());
         },
         {"HandleAdOpened event received", "HandleAdLeftApplication event received"},
         {"HandleAdClosed event received"},
         FullScreenKind::None},
        {"rectangle",
         [](AdsTapTest& t) {
             t.ads->RequestRectangle(4);
             t.w.advance(0.6);
             return t.bannerCentre(*t.ads->currentRectangle());
         },
         {"HandleAdOpened event received", "HandleAdLeftApplication event received"},
         {"HandleAdClosed event received"},
         FullScreenKind::None},
        {"interstitial",
         [](AdsTapTest& t) {
             t.ads->RequestInterstitial();
             t.w.advance(0.6);
             t.ads->ShowInterstitial();
             t.w.frames(1);
             EXPECT_EQ(t.takeLines(), (Lines{"HandleInterstitialLoaded event received",
                                             "HandleInterstitialOpened event received"}));
             return centre(rp::adsim::adAreaRect(1280, 720));
         },
         {"HandleInterstitialLeftApplication event received"},
         {},
         FullScreenKind::Interstitial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // show() also loads the ad, and the log is cleared after it, so the comparison below
        // starts at the tap.
        const rp::Vec2 at = c.show(*this);
        w.log.clear();
        const double gameTime = w.engine->time();
        tap(at);
        EXPECT_EQ(takeLines(), c.onTap);
        EXPECT_TRUE(w.sim->adPageShown());
        EXPECT_TRUE(rp::Input::blocked());
        // The game runs on under the page, as under any full-screen ad.
        w.advance(1.0);
        EXPECT_GT(w.engine->time(), gameTime + 0.9);
        EXPECT_TRUE(takeLines().empty());
        tap(closeButton());
        EXPECT_FALSE(w.sim->adPageShown());
        EXPECT_EQ(takeLines(), c.onPageClosed);
        EXPECT_EQ(w.sim->fullScreen(), c.leftUnder);
        EXPECT_EQ(rp::Input::blocked(), c.leftUnder != FullScreenKind::None);
        if (c.leftUnder != FullScreenKind::None) {
            // The same spot closes two things in turn: the first tap took away the page, and this
            // one closes the interstitial that was under it.
            tap(closeButton());
            EXPECT_EQ(takeLines(), (Lines{"HandleInterstitialClosed event received"}));
            EXPECT_FALSE(rp::Input::blocked());
        }
        // Both are hidden after every case, whichever ad was up; hiding one that was never
        // requested does nothing. The 0.6 s also lets the interstitial's replacement finish
        // loading before the log is cleared, so its line cannot leak into another case.
        ads->HideRectangleAd();
        ads->HideBanner();
        w.advance(0.6);
        w.log.clear();
    }
    // No tap on an ad reached what lies beneath it.
    EXPECT_EQ(under->widgetTaps, 0);
    EXPECT_EQ(under->guiTaps, 0);
}

TEST_F(AdsTapTest, AnAdThatIsNotOnScreenLetsTheTapThrough) {
    const std::string noFill = "HandleFailedToReceiveAd event received with message: No fill from ad server.";
    struct Case {
        const char* what;
        // Returns the view as well, because its size and position tell where the ad would have
        // stood.
        std::function<const ma::BannerView*(AdsPluginScript&)> request;
        Lines lines;  // from the request to its failure
    };
    const Case cases[] = {
        {"banner", [](AdsPluginScript& a) { a.RequestBannerTopLeft(); return a.currentBanner(); },
         {"**************Baner Loaded*************", noFill}},
        {"rectangle", [](AdsPluginScript& a) { a.RequestRectangle(4); return a.currentRectangle(); }, {noFill}},
    };
    w.sim->setFill(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter keeps running over the cases, so each one compares with its own starting
        // value.
        const int taps = under->widgetTaps;
        const ma::BannerView* v = c.request(*ads);
        w.advance(0.6);
        EXPECT_EQ(takeLines(), c.lines);
        tap(bannerCentre(*v));
        EXPECT_TRUE(takeLines().empty());
        EXPECT_FALSE(w.sim->adPageShown());
        EXPECT_EQ(under->widgetTaps, taps + 1);
    }

    // A hidden banner is off screen too.
    w.sim->setFill(true);
    ads->RequestBannerTopLeft();
    w.advance(0.6);
    ads->HideBanner();
    w.log.clear();
    const int taps = under->widgetTaps;
    tap(bannerCentre(*ads->currentBanner()));
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(under->widgetTaps, taps + 1);
}

TEST_F(AdsTapTest, OnlyAPressAndReleaseOnTheSameAdIsATap) {
    ads->RequestBannerTopLeft();
    w.advance(0.6);
    w.log.clear();
    const rp::Vec2 c = bannerCentre(*ads->currentBanner());
    // Two ways in which a press on the banner is no tap: a release outside it, and a release still
    // on it but 40 pixels further along. The button beneath must not count either of them, though
    // the first one ends above it.
    drag(c, {c.x, 600});          // released off the banner
    drag(c, {c.x + 40.0f, c.y});  // a swipe along it
    EXPECT_TRUE(w.lines().empty());
    EXPECT_FALSE(w.sim->adPageShown());
    EXPECT_EQ(under->widgetTaps, 0);  // the press was the banner's all along
    // On the page, anything but its close button does nothing.
    tap(c);
    w.log.clear();
    tap({640, 360});
    // The banner lies under the page at this point. The page has to swallow the tap, or the banner
    // would report being opened a second time.
    tap(c);
    EXPECT_TRUE(w.sim->adPageShown());
    EXPECT_TRUE(w.lines().empty());
}

TEST_F(AdsTapTest, ScriptsClickTheAdsByName) {
    ads->RequestBannerTopLeft();
    ads->RequestRectangle(6);  // in the middle, over the centre of the button beneath
    w.advance(0.6);
    w.log.clear();
    // The steps build on each other: a successful click on an ad leaves its page open for the next
    // step. That is why the banner is refused as covered right after the rectangle was clicked,
    // and works once ad:close has run.
    struct Step {
        const char* target;
        rp::automation::Result::Kind kind;
        std::string message;  // the error's text; empty for ok
        Lines lines;          // written by the next frame
    };
    using K = rp::automation::Result::Kind;
    const Step steps[] = {
        {"ad:full-screen", K::Error, "click ad:full-screen: expected a full-screen ad showing, found none", {}},
        {"ad:close", K::Error, "click ad:close: expected a full-screen ad or ad page showing, found none", {}},
        {"ad:popup", K::Error,
         "click ad:popup: expected ad:banner, ad:rectangle, ad:full-screen or ad:close, found ad:popup", {}},
        {"ad:rectangle", K::Ok, "", {"HandleAdOpened event received", "HandleAdLeftApplication event received"}},
        {"ad:banner", K::Error,
         "click ad:banner: expected a banner on screen, found it covered by the simulated ad page", {}},
        {"ad:close", K::Ok, "", {"HandleAdClosed event received"}},
        {"ad:banner", K::Ok, "", {"HandleAdOpened event received", "HandleAdLeftApplication event received"}},
        {"ad:close", K::Ok, "", {"HandleAdClosed event received"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.target);
        // The command gives its result at once, while the SDK's events need the frame that
        // follows. A refused click must leave the log empty after that frame too.
        const auto r = click(s.target);
        EXPECT_EQ(r.kind, s.kind);
        EXPECT_EQ(r.message, s.message);
        w.frames(1);
        EXPECT_EQ(takeLines(), s.lines);
    }
    // The buttons beneath an ad cannot be clicked through it.
    const auto r = click("gui:Under");
    EXPECT_EQ(r.kind, K::Error);
    EXPECT_EQ(r.message, "click gui:Under: expected the click to reach it, found it covered by the test rectangle");
    EXPECT_EQ(under->widgetTaps + under->guiTaps, 0);

    // A rewarded video closes only once it has paid.
    ads->HideRectangleAd();
    ads->HideBanner();
    ads->ShowRewardedAd();
    w.frames(1);
    // Closing is refused while the reward is unpaid, and a rewarded video has no area to click
    // through. After its full running time has passed, the same close command succeeds.
    EXPECT_EQ(click("ad:close").message,
              "click ad:close: expected a close button, found none yet (the video has not paid its reward)");
    EXPECT_EQ(click("ad:full-screen").message,
              "click ad:full-screen: expected a full-screen ad with an ad area, found one without");
    w.advance(rp::adsim::kRewardedVideoSeconds);
    EXPECT_EQ(click("ad:close").kind, K::Ok);
    EXPECT_EQ(w.sim->fullScreen(), FullScreenKind::None);
}

TEST_F(AdsTapTest, ADialogIsModalOverTheAdsAndTheScreen) {
    ads->RequestBannerTopLeft();
    w.advance(0.6);
    w.log.clear();
    rp::DialogPlugin::get().ShowDialog("Test Title", "Test Message", "OK", "", "Tag 001");
    // Two points are tried, one on the banner and one on the bare screen, since the dialog has to
    // hold back the ad and the buttons beneath alike. The scripted click is refused as well, and
    // its message names the dialog by title.
    tap(bannerCentre(*ads->currentBanner()));
    tap({640, 600});
    EXPECT_TRUE(w.lines().empty());
    EXPECT_FALSE(w.sim->adPageShown());
    EXPECT_EQ(under->widgetTaps + under->guiTaps, 0);
    EXPECT_EQ(click("ad:banner").message, "click ad:banner: expected it on top, found it covered by the dialog \"Test Title\"");
    // Once it is answered, the pointer reaches the screen again.
    ASSERT_TRUE(rp::DialogPlugin::get().press(rp::DialogButton::Positive));
    // The same point that did nothing a moment ago now counts once in each counter, so the earlier
    // zeros were the dialog's doing.
    tap({640, 600});
    EXPECT_EQ(under->widgetTaps, 1);
    EXPECT_EQ(under->guiTaps, 1);
}

// Stands in for the UI backend's painter: keeps the dialog boxes asked for and presses the
// button a test chose.
class RecordingPainter : public rp::overlay::Painter, public rp::overlay::Canvas {
public:
    // Index of the button to press, counted from the left, or -1 to press none. It is handed back
    // by dialog() as the user's answer.
    int press = -1;
    std::vector<rp::overlay::DialogBox> boxes;
    bool drawing() const override { return true; }
    rp::Vec2 pointer() const override { return {0.0f, 0.0f}; }
    rp::overlay::Canvas& foreground() override { return *this; }
    // Runs the drawing callback at once with this object as the canvas, so whatever it draws is
    // recorded before the call returns.
    void covering(const std::string&, float, const std::function<void(rp::overlay::Canvas&)>& draw) override { draw(*this); }
    int dialog(const rp::overlay::DialogBox& box) override {
        // Stores a copy, so the boxes can still be examined after the module that drew them is
        // gone.
        boxes.push_back(box);
        return press;
    }
    void fillRect(rp::Vec2, rp::Vec2, rp::overlay::Color, float) override {}
    void strokeRect(rp::Vec2, rp::Vec2, rp::overlay::Color, float, float) override {}
    void line(rp::Vec2, rp::Vec2, rp::overlay::Color, float) override {}
    void text(rp::Vec2, float, rp::overlay::Color, const std::string&) override {}
    rp::Vec2 measure(float, const std::string&) const override { return {10.0f, 10.0f}; }
};

TEST(DialogDrawing, ButtonsStandInAndroidOrderAndEachAnswersItsOwnListener) {
    // `press` counts positions on screen, not kinds of answer, so the same index means different
    // things. Index 0 is the neutral button among three, the negative one among two and the
    // positive one when it stands alone.
    struct Case {
        int buttons;
        int press;
        std::vector<std::string> labels;  // left to right
        std::string answered;
    };
    const Case cases[] = {
        {3, 0, {"Later", "No", "Yes"}, "neutral"},
        {3, 1, {"Later", "No", "Yes"}, "negative"},
        {3, 2, {"Later", "No", "Yes"}, "positive"},
        {2, 0, {"No", "Yes"}, "negative"},
        {1, 0, {"Yes"}, "positive"},
        {2, -1, {"No", "Yes"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " buttons, pressing " + std::to_string(c.press));
        rp::DialogPlugin& plugin = rp::DialogPlugin::get();
        // The plugin is shared by all tests in the process, so a case resets it before and after
        // use. The listeners hold a reference to this iteration's `answered` and must not be
        // called once the iteration has ended.
        plugin.reset();
        std::string answered;
        plugin.onPositive.add([&](const std::string& tag) { answered = "positive " + tag; });
        plugin.onNegative.add([&](const std::string& tag) { answered = "negative " + tag; });
        plugin.onNeutral.add([&](const std::string& tag) { answered = "neutral " + tag; });
        // The number of arguments selects the overload: seven for three buttons, six for two and
        // five for one. The labels go in as positive, negative, neutral, the reverse of the order
        // expected on screen. The last argument is the tag that the listeners receive.
        if (c.buttons == 3) plugin.ShowDialog("Title", "Message", "Yes", "No", "Later", "", "t");
        if (c.buttons == 2) plugin.ShowDialog("Title", "Message", "Yes", "No", "", "t");
        if (c.buttons == 1) plugin.ShowDialog("Title", "Message", "Yes", "", "t");
        RecordingPainter painter;
        painter.press = c.press;
        // The painter is a local registered by address, so it has to be unregistered before it
        // goes out of scope.
        rp::overlay::setPainter(&painter);
        {
            rp::DialogModule dialogs;
            // One call draws the dialog and passes the painter's answer on to the plugin, so a
            // single box is expected.
            dialogs.guiEnd();
        }
        rp::overlay::setPainter(nullptr);
        ASSERT_EQ(painter.boxes.size(), 1u);
        EXPECT_EQ(painter.boxes[0].title, "Title");
        EXPECT_EQ(painter.boxes[0].message, "Message");
        EXPECT_EQ(painter.boxes[0].buttons, c.labels);
        EXPECT_EQ(answered, c.answered.empty() ? "" : c.answered + " t");
        // An answered dialog is gone at once; with -1 no listener ran and the dialog is still
        // waiting.
        EXPECT_EQ(plugin.currentDialog() != nullptr, c.press < 0);
        plugin.reset();
    }
}

}  // namespace
