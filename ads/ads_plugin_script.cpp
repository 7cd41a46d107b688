/*
 * Runs the game's ads on two networks through one component kept across scenes. For the primary
 * SDK a request replaces the previous ad object, attaches handlers and starts the load; the
 * handlers log and, for full-screen ads, lead to the next request. The second network reports
 * through app-wide events, attached on enable and detached on disable or destroy. A failed
 * interstitial load on either network sets a growing delay, and the frame update asks again once
 * it has passed. Rewarded ads have no timer: a close, a failed show or a show call without a ready
 * ad asks again.
 */
#include "ads/ads_plugin_script.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ads/medaition_setting.h"
#include "sdks/ad_sim.h"
#include "sdks/dialog_plugin.h"
#include "engine/log.h"

namespace ma = rp::mobileads;
namespace sa = rp::secondads;

rp::Ref<AdsPluginScript> AdsPluginScript::instance;

namespace {
const char* boolText(bool b) { return b ? "True" : "False"; }
}  // namespace

// Members are registered under these strings, so a name is matched by its exact spelling, odd ones
// included. Renaming a C++ method leaves its string alone; changing the string breaks whatever
// looks it up.
void AdsPluginScript::Reflect(rp::ClassBuilder<AdsPluginScript>& c) {
    c.field("onRewardedAdComplete", &AdsPluginScript::onRewardedAdComplete)
        .state("showInterstitial", &AdsPluginScript::showInterstitial)
        .state("showRewardedVideo", &AdsPluginScript::showRewardedVideo)
        .method("InitializeMobileAds", &AdsPluginScript::InitializeMobileAds)
        .method("RequestInterstitial", &AdsPluginScript::RequestInterstitial)
        .method("ShowInterstitial", &AdsPluginScript::ShowInterstitial)
        .method("isinterstitailaAvailable", &AdsPluginScript::isinterstitailaAvailable)
        .method("DestroyInterstitial", &AdsPluginScript::DestroyInterstitial)
        .method("CreateAndLoadRewardedAd", &AdsPluginScript::CreateAndLoadRewardedAd)
        .method("ShowRewardedAd", &AdsPluginScript::ShowRewardedAd)
        .method("RequestBannerTop", &AdsPluginScript::RequestBannerTop)
        .method("RequestBannerTopLeft", &AdsPluginScript::RequestBannerTopLeft)
        .method("RequestBannerTopRight", &AdsPluginScript::RequestBannerTopRight)
        .method("RequestBannerBottom", &AdsPluginScript::RequestBannerBottom)
        .method("RequestBannerBottomLeft", &AdsPluginScript::RequestBannerBottomLeft)
        .method("RequestBannerBottomRight", &AdsPluginScript::RequestBannerBottomRight)
        .method("ShowBanner", &AdsPluginScript::ShowBanner)
        .method("HideBanner", &AdsPluginScript::HideBanner)
        .method("RequestRectangle", &AdsPluginScript::RequestRectangle)
        .method("ShowRectangleAd", &AdsPluginScript::ShowRectangleAd)
        .method("HideRectangleAd", &AdsPluginScript::HideRectangleAd)
        .method("RequestChartboost", &AdsPluginScript::RequestChartboost)
        .method("ShowChartBoost", &AdsPluginScript::ShowChartBoost)
        .method("SetupDelegates", &AdsPluginScript::SetupDelegates)
        .method("DeactivateDelegates", &AdsPluginScript::DeactivateDelegates);
}
RP_COMPONENT(AdsPluginScript)

// ---- lifecycle -------------------------------------------------------------------------------

void AdsPluginScript::Awake() {
    // One ad manager for the whole run: a copy that arrives with a later scene removes itself
    // and leaves the registered one alone.
    if (instance) {
        go().Destroy();
        return;
    }
    Instance(this);
    go().DontDestroyOnLoad();
}

// Sets the static reference and the ad service registration together, so callers of Instance() and
// callers of the service reach the same component.
void AdsPluginScript::Instance(AdsPluginScript* a) {
    instance = a;
    Register(a);
}

// Enabling and disabling touch only the second network's subscriptions. The primary SDK's handlers
// sit on the ad objects themselves and stay attached while the component is disabled.
void AdsPluginScript::OnEnable() { SetupDelegates(); }
void AdsPluginScript::OnDisable() { DeactivateDelegates(); }

void AdsPluginScript::OnDestroy() {
    // The second network's events are app-wide: no handler may outlive this component.
    DeactivateDelegates();
}

void AdsPluginScript::Start() { InitializeMobileAds(); }

// The first rewarded ad is requested right after Initialize returns, without waiting for the
// adapter status, which is only logged. No banner or interstitial is requested here; those wait
// for a caller.
void AdsPluginScript::InitializeMobileAds() {
    ma::MobileAds::SetiOSAppPauseOnBackground(true);
    rp::Ref<AdsPluginScript> self(this);
    // The callback holds a Ref and tests it, unlike the ad handlers that capture a plain this, so
    // a status that arrives when the Ref is empty is dropped.
    ma::MobileAds::Initialize([self](const ma::InitializationStatus& status) {
        if (self) self->HandleInitCompleteAction(status);
    });
    CreateAndLoadRewardedAd();
}

void AdsPluginScript::HandleInitCompleteAction(const ma::InitializationStatus& status) {
    // An adapter in a state other than these two leaves no line in the log.
    for (const auto& [name, adapter] : status.adapterStatusMap) {
        if (adapter.InitializationState == ma::AdapterState::NotReady)
            AddLog("Adapter: " + name + " not ready.");
        else if (adapter.InitializationState == ma::AdapterState::Ready)
            AddLog("Adapter: " + name + " is initialized.");
    }
}

// Every load in this component passes its request through here as the argument of LoadAd, so the
// configuration below is in place before that load begins.
ma::AdRequest AdsPluginScript::CreateAdRequest() {
    ma::RequestConfiguration cfg;
    // The configuration is set on the SDK as a whole, not on the one request being built. Setting
    // it anew each time means no request from this component depends on an earlier call having
    // tagged it as child-directed.
    cfg.tagForChildDirectedTreatment = ma::TagForChildDirectedTreatment::True;
    ma::MobileAds::SetRequestConfiguration(cfg);
    // A malformed test device id (logged once when read) is left out: the request still goes.
    const std::string& device = MedaitionSetting::testAdDeviceId();
    if (!rp::adsim::isTestDeviceId(device)) return ma::AdRequest::Builder().Build();
    return ma::AdRequest::Builder().AddTestDevice(device).Build();
}

void AdsPluginScript::AddLog(const std::string& text) { rp::log::line(text); }

// ---- banner and rectangle --------------------------------------------------------------------

void AdsPluginScript::requestBanner(ma::AdSize size, ma::AdPosition pos) {
    // There is one banner at a time: the old view is destroyed before its pointer is overwritten,
    // since afterwards nothing here could reach it to take it down.
    if (bannerView) bannerView->Destroy();
    bannerView = ma::BannerView::create(MedaitionSetting::admobBannerAdId(), size, pos);
    // Handlers go on before LoadAd, so a result that arrives early still finds them. They belong
    // to this view, which is why each request has to attach them again.
    bannerView->OnAdLoaded.add([this] { HandleAdLoaded(); });
    bannerView->OnAdFailedToLoad.add([this](const ma::AdFailedToLoadEventArgs& a) { HandleAdFailedToLoad(a); });
    bannerView->OnAdOpening.add([this] { HandleAdOpened(); });
    bannerView->OnAdClosed.add([this] { HandleAdClosed(); });
    bannerView->OnAdLeavingApplication.add([this] { HandleAdLeftApplication(); });
    // Written at the request, before anything has loaded.
    AddLog("**************Baner Loaded*************");
    bannerView->LoadAd(CreateAdRequest());
}

// The two centred positions use the smart size, which spans the screen's width. Left and right
// would mean nothing at that width, so the four corners use the fixed banner size.
void AdsPluginScript::RequestBannerTop() { requestBanner(ma::AdSize::SmartBanner(), ma::AdPosition::Top); }
void AdsPluginScript::RequestBannerBottom() { requestBanner(ma::AdSize::SmartBanner(), ma::AdPosition::Bottom); }
void AdsPluginScript::RequestBannerTopLeft() { requestBanner(ma::AdSize::Banner(), ma::AdPosition::TopLeft); }
void AdsPluginScript::RequestBannerTopRight() { requestBanner(ma::AdSize::Banner(), ma::AdPosition::TopRight); }
void AdsPluginScript::RequestBannerBottomLeft() { requestBanner(ma::AdSize::Banner(), ma::AdPosition::BottomLeft); }
void AdsPluginScript::RequestBannerBottomRight() {
    requestBanner(ma::AdSize::Banner(), ma::AdPosition::BottomRight);
}

void AdsPluginScript::ShowBanner() {
    if (bannerView) bannerView->Show();
}
// The hidden view is kept, so ShowBanner can bring the same ad back without a new request. Without
// a view both calls do nothing.
void AdsPluginScript::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AdsPluginScript::RequestRectangle(int pos) {
    if (pos < 0 || pos > 6) {
        // Only the seven anchors exist; anything else would place the ad off any known spot.
        AddLog("RequestRectangle: no ad position " + std::to_string(pos));
        // Leaving here, before the old view is destroyed, means a bad position such as 7 or -1
        // costs only a log line and the current rectangle stays as it was.
        return;
    }
    if (rectangleAdBannerView) rectangleAdBannerView->Destroy();
    // The rectangle shares the banner's ad unit and differs only in size and position. The cast
    // does not check its number, so it relies on the 0 to 6 test above.
    rectangleAdBannerView = ma::BannerView::create(MedaitionSetting::admobBannerAdId(), ma::AdSize::MediumRectangle(),
                                                   static_cast<ma::AdPosition>(pos));
    auto& v = *rectangleAdBannerView;
    v.OnAdLoaded.add([this] { HandleRectangleAdLoaded(); });
    v.OnAdFailedToLoad.add([this](const ma::AdFailedToLoadEventArgs& a) { HandleRectangleAdFailedToLoad(a); });
    v.OnAdOpening.add([this] { HandleRectangleAdOpened(); });
    v.OnAdClosed.add([this] { HandleRectangleAdClosed(); });
    v.OnAdLeavingApplication.add([this] { HandleRectangleAdLeftApplication(); });
    v.LoadAd(CreateAdRequest());
}

void AdsPluginScript::ShowRectangleAd() {
    if (rectangleAdBannerView) rectangleAdBannerView->Show();
}
// Removes it for good: the released view stays in the field until the next request.
void AdsPluginScript::HideRectangleAd() {
    if (rectangleAdBannerView) rectangleAdBannerView->Destroy();
}

// ---- interstitial ----------------------------------------------------------------------------

void AdsPluginScript::Retry::failed(double now) {
    // The delay doubles with each failure in a row: 5, 10, 20, 40, 80 and 160 seconds, then 300,
    // because the seventh would be 5 * 64 = 320. The exponent stops at 30, which keeps the product
    // an ordinary number however long the failures go on. The count is raised only afterwards, so
    // the first failure uses exponent 0.
    const double delay = std::min(kLongestDelay, kFirstDelay * std::ldexp(1.0, std::min(failures, 30)));
    ++failures;
    dueAt = now + delay;
}

// Clearing dueAt makes the answer true just once per plan, or Update would send a request each
// frame. The failure count stays, so another failure waits longer. After a third failure at time
// 100 the retry is due at 120: a call at 119.9 gives false, the first from 120 on gives true, the
// next false.
bool AdsPluginScript::Retry::due(double now) {
    if (!planned() || now < dueAt) return false;
    dueAt = -1.0;
    return true;
}

void AdsPluginScript::Update() {
    // The failure handlers plan with this same clock. Another clock here would make the comparison
    // with dueAt meaningless.
    const double now = rp::Engine::current().unscaledTime();
    if (interstitialRetry_.due(now)) RequestInterstitial();
    if (secondNetworkRetry_.due(now)) RequestChartboost();
}

void AdsPluginScript::RequestInterstitial() {
    // Whoever asks now (the retry itself, a close, the test screen) replaces a planned retry.
    interstitialRetry_.cancel();
    // The current ad is replaced even if it is loaded and unshown, so callers who want to keep a
    // ready one should ask isinterstitailaAvailable first. The cancel above clears only the
    // planned time; the failure count survives, which lets the delay grow from one retry to the
    // next.
    if (interstitial) interstitial->Destroy();
    interstitial = ma::InterstitialAd::create(MedaitionSetting::admobIntertetitalAdId());
    auto& ad = *interstitial;
    ad.OnAdLoaded.add([this] { HandleInterstitialLoaded(); });
    ad.OnAdFailedToLoad.add([this](const ma::AdFailedToLoadEventArgs& a) { HandleInterstitialFailedToLoad(a); });
    ad.OnAdOpening.add([this] { HandleInterstitialOpened(); });
    ad.OnAdClosed.add([this] { HandleInterstitialClosed(); });
    ad.OnAdLeavingApplication.add([this] { HandleInterstitialLeftApplication(); });
    ad.LoadAd(CreateAdRequest());
}

// An ad that is not ready is only logged, and no new request is made. The next one comes from a
// planned retry, a close or an explicit request.
void AdsPluginScript::ShowInterstitial() {
    if (!interstitial) return;
    if (interstitial->IsLoaded())
        interstitial->Show();
    else
        AddLog("Interstitial is not ready yet");
}

// The pointer is tested first, so before the first request the answer is simply false.
bool AdsPluginScript::isinterstitailaAvailable() { return interstitial && interstitial->IsLoaded(); }

void AdsPluginScript::DestroyInterstitial() {
    // Destroyed on purpose: no retry brings one back.
    interstitialRetry_.cancel();
    if (interstitial) interstitial->Destroy();
}

// ---- rewarded video --------------------------------------------------------------------------

void AdsPluginScript::CreateAndLoadRewardedAd() {
    // The SDK has no release for rewarded ads: the previous one is simply dropped.
    rewardedAd = ma::RewardedAd::create(MedaitionSetting::admobRewardedAdId());
    auto& ad = *rewardedAd;
    ad.OnAdLoaded.add([this] { HandleRewardedAdLoaded(); });
    ad.OnAdFailedToLoad.add([this](const ma::AdFailedToLoadEventArgs& a) { HandleRewardedAdFailedToLoad(a); });
    ad.OnAdOpening.add([this] { HandleRewardedAdOpening(); });
    ad.OnAdFailedToShow.add([this](const ma::AdErrorEventArgs& a) { HandleRewardedAdFailedToShow(a); });
    ad.OnUserEarnedReward.add([this](const ma::Reward& r) { HandleUserEarnedReward(r); });
    ad.OnAdClosed.add([this] { HandleRewardedAdClosed(); });
    ad.LoadAd(CreateAdRequest());
}

void AdsPluginScript::ShowRewardedAd() {
    // Before the first request there is no ad object, and the call ends without a message or a
    // request.
    if (!rewardedAd) return;
    if (rewardedAd->IsLoaded()) {
        rewardedAd->Show();
        return;
    }
    rp::DialogPlugin::get().ShowLongToast("Sorry! no Video is available Right Now Try again Later");
    // A failed rewarded load plans no retry, so this request is what gives a later tap a chance of
    // finding a video.
    CreateAndLoadRewardedAd();
    AddLog("Rewarded ad is not ready yet");
}

// ---- primary SDK handlers --------------------------------------------------------------------

void AdsPluginScript::HandleAdLoaded() { AddLog("HandleAdLoaded event received"); }
void AdsPluginScript::HandleAdFailedToLoad(const ma::AdFailedToLoadEventArgs& args) {
    AddLog("HandleFailedToReceiveAd event received with message: " + args.Message);
}
void AdsPluginScript::HandleAdOpened() { AddLog("HandleAdOpened event received"); }
void AdsPluginScript::HandleAdClosed() { AddLog("HandleAdClosed event received"); }
void AdsPluginScript::HandleAdLeftApplication() { AddLog("HandleAdLeftApplication event received"); }

// The rectangle's lines are the banner's: the log does not tell the two apart.
void AdsPluginScript::HandleRectangleAdLoaded() { AddLog("HandleAdLoaded event received"); }
void AdsPluginScript::HandleRectangleAdFailedToLoad(const ma::AdFailedToLoadEventArgs& args) {
    AddLog("HandleFailedToReceiveAd event received with message: " + args.Message);
}
void AdsPluginScript::HandleRectangleAdOpened() { AddLog("HandleAdOpened event received"); }
void AdsPluginScript::HandleRectangleAdClosed() { AddLog("HandleAdClosed event received"); }
void AdsPluginScript::HandleRectangleAdLeftApplication() { AddLog("HandleAdLeftApplication event received"); }

void AdsPluginScript::HandleInterstitialLoaded() {
    // Resets the failure count as well as the plan, so the next failure waits 5 seconds again
    // instead of carrying on from the last long delay.
    interstitialRetry_.succeeded();
    AddLog("HandleInterstitialLoaded event received");
}
void AdsPluginScript::HandleInterstitialFailedToLoad(const ma::AdFailedToLoadEventArgs& args) {
    // Without a retry no interstitial would show for the rest of the run.
    interstitialRetry_.failed(rp::Engine::current().unscaledTime());
    AddLog("HandleInterstitialFailedToLoad event received with message: " + args.Message);
}
void AdsPluginScript::HandleInterstitialOpened() { AddLog("HandleInterstitialOpened event received"); }
void AdsPluginScript::HandleInterstitialClosed() {
    // The next one is on its way before anything else hears of the close.
    RequestInterstitial();
    AddLog("HandleInterstitialClosed event received");
}
void AdsPluginScript::HandleInterstitialLeftApplication() {
    AddLog("HandleInterstitialLeftApplication event received");
}

void AdsPluginScript::HandleRewardedAdLoaded() { AddLog("HandleRewardedAdLoaded event received"); }
// Only logged, unlike a failed interstitial: the next rewarded request comes from ShowRewardedAd
// or from an outside caller.
void AdsPluginScript::HandleRewardedAdFailedToLoad(const ma::AdFailedToLoadEventArgs& args) {
    AddLog("HandleRewardedAdFailedToLoad event received with message: " + args.Message);
}
void AdsPluginScript::HandleRewardedAdOpening() { AddLog("HandleRewardedAdOpening event received"); }
void AdsPluginScript::HandleRewardedAdFailedToShow(const ma::AdErrorEventArgs& args) {
    // A replacement is requested here because an ad that failed to show may never send the close
    // event that otherwise brings the next one.
    CreateAndLoadRewardedAd();
    AddLog("HandleRewardedAdFailedToShow event received with message: " + args.Message);
}
// Closing only prepares the next video. The reward travels by its own event, so a player who
// closes early without earning it gets nothing from here.
void AdsPluginScript::HandleRewardedAdClosed() {
    CreateAndLoadRewardedAd();
    AddLog("HandleRewardedAdClosed event received");
}
// The listeners are invoked without arguments: the amount and type reach the log only, and what
// the player receives is up to whatever is bound to the event.
void AdsPluginScript::HandleUserEarnedReward(const ma::Reward& reward) {
    AddLog(fmt::format("HandleRewardedAdRewarded event received for {} {}", reward.Amount, reward.Type));
    onRewardedAdComplete.Invoke();
}

// ---- second network --------------------------------------------------------------------------

void AdsPluginScript::RequestChartboost() {
    // The request about to be made stands in for a planned retry, so a manual call does not lead
    // to a second one moments later. The failure count is kept.
    secondNetworkRetry_.cancel();
    // Once the network is up, the call goes straight to caching and leaves the settings below
    // untouched. They are applied only while it is not yet initialized.
    if (sa::isInitialized()) {
        sa::cacheInterstitial(sa::kLocationDefault);
        return;
    }
    sa::setAutoCacheAds(true);
    sa::addDataUseConsent(sa::DataUseConsent::NoBehavioral);
    // The std::string is needed because two plain character pointers cannot be joined with +.
    AddLog(std::string("Is Initialized: ") + boolText(sa::isInitialized()));
}

void AdsPluginScript::ShowChartBoost() { sa::showInterstitial(sa::kLocationDefault); }

namespace {
// Adds a handler and stores the call that removes it. Events differ in their signatures, so the
// function is a template, while the stored undo steps all share one plain type. The undo step
// holds the event by reference and the id by value, so the event object must outlive the list.
template <class Ev, class Fn>
void attach(Ev& ev, std::vector<std::function<void()>>& detachers, Fn fn) {
    const int id = ev.add(std::move(fn));
    detachers.push_back([&ev, id] { ev.remove(id); });
}
}  // namespace

void AdsPluginScript::SetupDelegates() {
    // A non-empty list is the only sign that the handlers are attached. A second set would log
    // each event twice and count each failed load twice, which would skip steps of the retry
    // delay.
    if (!detachers_.empty()) return;  // attached already: never twice
    auto& e = sa::events();
    auto& d = detachers_;
    attach(e.didInitialize, d, [this](bool s) { didInitialize(s); });
    attach(e.didFailToLoadInterstitial, d,
           [this](const std::string& l, sa::ImpressionError er) { didFailToLoadInterstitial(l, er); });
    attach(e.didDismissInterstitial, d, [this](const std::string& l) { didDismissInterstitial(l); });
    attach(e.didCloseInterstitial, d, [this](const std::string& l) { didCloseInterstitial(l); });
    attach(e.didClickInterstitial, d, [this](const std::string& l) { didClickInterstitial(l); });
    attach(e.didCacheInterstitial, d, [this](const std::string& l) { didCacheInterstitial(l); });
    // The two shouldDisplay handlers answer the network with a bool, so their lambdas must return
    // the result; the others only listen.
    attach(e.shouldDisplayInterstitial, d, [this](const std::string& l) { return shouldDisplayInterstitial(l); });
    attach(e.didDisplayInterstitial, d, [this](const std::string& l) { didDisplayInterstitial(l); });
    attach(e.didFailToRecordClick, d,
           [this](const std::string& l, sa::ClickError er) { didFailToRecordClick(l, er); });
    attach(e.didFailToLoadRewardedVideo, d,
           [this](const std::string& l, sa::ImpressionError er) { didFailToLoadRewardedVideo(l, er); });
    attach(e.didDismissRewardedVideo, d, [this](const std::string& l) { didDismissRewardedVideo(l); });
    attach(e.didCloseRewardedVideo, d, [this](const std::string& l) { didCloseRewardedVideo(l); });
    attach(e.didClickRewardedVideo, d, [this](const std::string& l) { didClickRewardedVideo(l); });
    attach(e.didCacheRewardedVideo, d, [this](const std::string& l) { didCacheRewardedVideo(l); });
    attach(e.shouldDisplayRewardedVideo, d, [this](const std::string& l) { return shouldDisplayRewardedVideo(l); });
    attach(e.didCompleteRewardedVideo, d,
           [this](const std::string& l, int reward) { didCompleteRewardedVideo(l, reward); });
    attach(e.didDisplayRewardedVideo, d, [this](const std::string& l) { didDisplayRewardedVideo(l); });
    attach(e.didPauseClickForConfirmation, d, [this] { didPauseClickForConfirmation(); });
    attach(e.willDisplayVideo, d, [this](const std::string& l) { willDisplayVideo(l); });
}

void AdsPluginScript::DeactivateDelegates() {
    auto detachers = std::move(detachers_);
    // A moved-from vector is valid but its contents are not specified. The explicit clear
    // guarantees the emptiness that SetupDelegates tests before attaching again, and it makes a
    // second call, such as OnDestroy after OnDisable, do nothing.
    detachers_.clear();
    for (auto& undo : detachers) undo();
}

void AdsPluginScript::didInitialize(bool status) { AddLog(std::string("didInitialize: ") + boolText(status)); }

void AdsPluginScript::didFailToLoadInterstitial(const std::string& location, sa::ImpressionError error) {
    // Asked again later rather than at once: at once meant every frame while it failed.
    secondNetworkRetry_.failed(rp::Engine::current().unscaledTime());
    AddLog("didFailToLoadInterstitial: " + sa::toString(error) + " at location " + location);
}

// Only logged: the next ad is requested on the close event, and asking here too could make two
// requests for one ad.
void AdsPluginScript::didDismissInterstitial(const std::string& location) {
    AddLog("didDismissInterstitial: " + location);
}

void AdsPluginScript::didCloseInterstitial(const std::string& location) {
    // The location passed in serves only the log; the next ad is cached for the default location,
    // the same one ShowChartBoost shows.
    RequestChartboost();
    AddLog("didCloseInterstitial: " + location);
}

void AdsPluginScript::didClickInterstitial(const std::string& location) { AddLog("didClickInterstitial: " + location); }
void AdsPluginScript::didCacheInterstitial(const std::string& location) {
    // Brings the second network's delay back to its first step of 5 seconds. Each network has its
    // own record, so success on one does not shorten the wait on the other.
    secondNetworkRetry_.succeeded();
    AddLog("didCacheInterstitial: " + location);
}

// The returned flag is this component's say on whether the ad may appear. It starts as true and no
// code here changes it, but it is registered in Reflect under its own name.
bool AdsPluginScript::shouldDisplayInterstitial(const std::string& location) {
    AddLog("shouldDisplayInterstitial @" + location + " : " + boolText(showInterstitial));
    return showInterstitial;
}

void AdsPluginScript::didDisplayInterstitial(const std::string& location) {
    AddLog("didDisplayInterstitial: " + location);
}

void AdsPluginScript::didFailToRecordClick(const std::string& location, sa::ClickError error) {
    AddLog("didFailToRecordClick: " + sa::toString(error) + " at location: " + location);
}

// No retry is planned, unlike for the interstitial: this component never requests a rewarded video
// from the second network itself.
void AdsPluginScript::didFailToLoadRewardedVideo(const std::string& location, sa::ImpressionError error) {
    AddLog("didFailToLoadRewardedVideo: " + sa::toString(error) + " at location " + location);
}

void AdsPluginScript::didDismissRewardedVideo(const std::string& location) {
    AddLog("didDismissRewardedVideo: " + location);
}
void AdsPluginScript::didCloseRewardedVideo(const std::string& location) {
    AddLog("didCloseRewardedVideo: " + location);
}
void AdsPluginScript::didClickRewardedVideo(const std::string& location) {
    AddLog("didClickRewardedVideo: " + location);
}
void AdsPluginScript::didCacheRewardedVideo(const std::string& location) {
    AddLog("didCacheRewardedVideo: " + location);
}

bool AdsPluginScript::shouldDisplayRewardedVideo(const std::string& location) {
    AddLog("shouldDisplayRewardedVideo @" + location + " : " + boolText(showRewardedVideo));
    return showRewardedVideo;
}

// The second network's reward is only logged: the game pays only for the primary SDK's video.
void AdsPluginScript::didCompleteRewardedVideo(const std::string& location, int reward) {
    AddLog("didCompleteRewardedVideo: reward " + std::to_string(reward) + " at location " + location);
}

void AdsPluginScript::didDisplayRewardedVideo(const std::string& location) {
    AddLog("didDisplayRewardedVideo: " + location);
}

void AdsPluginScript::didPauseClickForConfirmation() {}

void AdsPluginScript::willDisplayVideo(const std::string& location) { AddLog("willDisplayVideo: " + location); }
