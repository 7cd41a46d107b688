/*
 * Plays the ad SDK's API against the current AdSim: a call looks the sim up, hands it a load, a
 * page or a full-screen ad, and turns its callbacks into the object's events. Banners,
 * interstitials and rewarded ads load through beginLoad, which moves state_ from Loading to Loaded
 * or Failed; a full-screen ad can show only once Loaded. Callbacks hold weak pointers, so pending
 * work does not keep an ad alive. Without a sim, loads and full-screen shows return having done
 * nothing.
 */
#include "sdks/mobile_ads.h"

#include "sdks/ad_sim.h"

namespace rp::mobileads {
namespace {
adsim::AdSim* sim() { return adsim::AdSim::current(); }

bool gPauseFallback = false;
}  // namespace

// Copies the configuration as it stands now, so a later SetRequestConfiguration leaves a built
// request unchanged.
AdRequest AdRequest::Builder::Build() const {
    AdRequest r;
    r.testDevices = devices_;
    if (auto* s = sim()) r.configuration = s->requestConfiguration;
    return r;
}

namespace MobileAds {
void SetiOSAppPauseOnBackground(bool pause) {
    if (auto* s = sim())
        s->pauseOnBackground = pause;
    else
        gPauseFallback = pause;
}
bool iOSAppPauseOnBackground() { return sim() ? sim()->pauseOnBackground : gPauseFallback; }

void Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    auto* s = sim();
    if (!s) return;
    ++s->initializeCalls;
    s->post(s->token(), s->latency(), [cb = std::move(onComplete)] {
        InitializationStatus st;
        // Two adapters in a fixed order: the SDK's own network starts, the partner never does.
        st.adapterStatusMap["rp.sim.MainNetwork"] = {AdapterState::Ready, "Ready", 12};
        st.adapterStatusMap["rp.sim.PartnerNetwork"] = {AdapterState::NotReady, "Timeout waiting for adapter", 0};
        if (cb) cb(st);
    });
}

void SetRequestConfiguration(const RequestConfiguration& cfg) {
    if (auto* s = sim()) s->requestConfiguration = cfg;
}
RequestConfiguration GetRequestConfiguration() { return sim() ? sim()->requestConfiguration : RequestConfiguration{}; }
}  // namespace MobileAds

// ---- loading, the same for every format ----------------------------------------------------

// Starts a load of `ad`'s unit; its result reaches the ad unless a newer load or a release
// came first, since the SDK reports nothing for an ad that was replaced or released.
template <class Ad>
void beginLoad(Ad& ad, adsim::AdSim& s) {
    // Leaving Loaded at once takes the old ad out of use on a reload: visible() and IsLoaded() are
    // false until the new result arrives.
    ad.state_ = LoadState::Loading;
    // Numbers this load so that a late result can be told from the current one. On a new ad, two
    // LoadAd calls in a row take gen 1 and 2; when the first result comes, loadGeneration_ is 2,
    // so it is dropped.
    const int gen = ++ad.loadGeneration_;
    std::weak_ptr<Ad> weak = ad.weak_from_this();
    s.startLoad(ad.unit_, weak, [weak, gen](bool ok, const std::string& message) {
        auto self = weak.lock();
        if (!self || self->loadGeneration_ != gen) return;
        // RewardedAd has no released_ member, so for it this check is compiled out; banners and
        // interstitials drop a result that arrives after Destroy().
        if constexpr (requires { self->released_; }) {
            if (self->released_) return;
        }
        if (ok) {
            self->state_ = LoadState::Loaded;
            self->OnAdLoaded.raise();
        } else {
            self->state_ = LoadState::Failed;
            self->OnAdFailedToLoad.raise({message});
        }
    });
}

// ---- banner views ---------------------------------------------------------------------------

std::shared_ptr<BannerView> BannerView::create(std::string adUnitId, AdSize size, AdPosition position) {
    // The constructor is private, which rules out make_shared. The object must be owned by a
    // shared_ptr anyway, or weak_from_this() would give an empty pointer.
    std::shared_ptr<BannerView> v(new BannerView());
    v->unit_ = std::move(adUnitId);
    v->size_ = size;
    v->position_ = position;
    if (auto* s = sim()) s->track(v);
    return v;
}

void BannerView::LoadAd(const AdRequest& request) {
    if (released_) return;
    auto* s = sim();
    if (!s) return;
    request_ = request;
    beginLoad(*this, *s);
}

void BannerView::Show() {
    if (!released_) hidden_ = false;
}
// Only the flag changes, so it can be set before or during a load: a banner hidden while Loading
// stays off screen when its result arrives.
void BannerView::Hide() {
    if (!released_) hidden_ = true;
}
void BannerView::Destroy() { released_ = true; }

void BannerView::simulateClick() {
    auto* s = sim();
    if (!s || !visible()) return;
    std::weak_ptr<BannerView> weak = weak_from_this();
    adsim::AdSim::AdPage page;
    page.from = size_ == AdSize::MediumRectangle() ? "rectangle" : "banner";
    // Coming back from the advertiser's page is the banner's close.
    page.onClose = [s, weak] {
        // lock() is not tested because the work is posted with weak as its owner; this relies on
        // post skipping work whose owner is gone.
        s->post(weak, 0.0, [weak] { weak.lock()->OnAdClosed.raise(); });
    };
    if (!s->showAdPage(std::move(page))) return;  // a page already covers the screen
    s->post(weak, 0.0, [weak] { weak.lock()->OnAdOpening.raise(); });
    s->post(weak, 0.0, [weak] { weak.lock()->OnAdLeavingApplication.raise(); });
}

// ---- interstitials --------------------------------------------------------------------------

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string adUnitId) {
    std::shared_ptr<InterstitialAd> a(new InterstitialAd());
    a->unit_ = std::move(adUnitId);
    return a;
}

void InterstitialAd::LoadAd(const AdRequest& request) {
    (void)request;
    if (released_) return;
    auto* s = sim();
    if (!s) return;
    // Makes the object usable again after a show. IsLoaded() still stays false, since beginLoad
    // sets Loading right after.
    shown_ = false;
    beginLoad(*this, *s);
}

void InterstitialAd::Show() {
    auto* s = sim();
    if (!s || !IsLoaded()) return;
    std::weak_ptr<InterstitialAd> weak = weak_from_this();
    adsim::AdSim::FullScreenAd ad;
    ad.kind = adsim::FullScreenKind::Interstitial;
    ad.owner = weak;
    ad.onClose = [s, weak] {
        s->post(weak, 0.0, [weak] { weak.lock()->OnAdClosed.raise(); });
    };
    // The advertiser's page opens over the interstitial, which is still there to close
    // when the player comes back.
    ad.onClick = [s, weak] {
        adsim::AdSim::AdPage page;
        page.from = "interstitial";
        if (!s->showAdPage(std::move(page))) return;
        s->post(weak, 0.0, [weak] { weak.lock()->OnAdLeavingApplication.raise(); });
    };
    if (!s->showFullScreen(std::move(ad))) return;  // another ad covers the screen
    // Set only once the sim accepts the ad: a refused interstitial stays loaded and can be tried
    // again. From here IsLoaded() is false although state_ is still Loaded, until another load
    // succeeds.
    shown_ = true;
    s->post(weak, 0.0, [weak] { weak.lock()->OnAdOpening.raise(); });
}

void InterstitialAd::Destroy() { released_ = true; }

// ---- rewarded ads ---------------------------------------------------------------------------

std::shared_ptr<RewardedAd> RewardedAd::create(std::string adUnitId) {
    std::shared_ptr<RewardedAd> a(new RewardedAd());
    a->unit_ = std::move(adUnitId);
    return a;
}

void RewardedAd::LoadAd(const AdRequest& request) {
    (void)request;
    auto* s = sim();
    if (!s) return;
    shown_ = false;
    beginLoad(*this, *s);
}

void RewardedAd::Show() {
    auto* s = sim();
    if (!s || !IsLoaded()) return;
    std::weak_ptr<RewardedAd> weak = weak_from_this();
    adsim::AdSim::FullScreenAd ad;
    ad.kind = adsim::FullScreenKind::Rewarded;
    ad.owner = weak;
    ad.onEarn = [s, weak] {
        s->post(weak, 0.0, [weak] {
            weak.lock()->OnUserEarnedReward.raise(Reward{adsim::kRewardType, adsim::kRewardAmount});
        });
    };
    ad.onClose = [s, weak] {
        s->post(weak, 0.0, [weak] { weak.lock()->OnAdClosed.raise(); });
    };
    // Unlike an interstitial, a refused rewarded ad tells its listeners. shown_ stays false, so
    // the ad is still loaded for another Show().
    if (!s->showFullScreen(std::move(ad))) {
        s->post(weak, 0.0, [weak] {
            weak.lock()->OnAdFailedToShow.raise({"Another full-screen ad is already showing."});
        });
        return;
    }
    shown_ = true;
    s->post(weak, 0.0, [weak] { weak.lock()->OnAdOpening.raise(); });
}

// ---- native ads -----------------------------------------------------------------------------

bool NativeAd::add(View v, GameObject* obj) {
    // A null object is refused and adds nothing. Registering a view twice keeps both entries.
    if (!obj) return false;
    views_.emplace_back(v, Ref<GameObject>(obj));
    return true;
}
bool NativeAd::RegisterIconImageGameObject(GameObject* obj) { return add(View::Icon, obj); }
bool NativeAd::RegisterAdChoicesLogoGameObject(GameObject* obj) { return add(View::AdChoices, obj); }
bool NativeAd::RegisterHeadlineTextGameObject(GameObject* obj) { return add(View::Headline, obj); }
bool NativeAd::RegisterBodyTextGameObject(GameObject* obj) { return add(View::Body, obj); }

std::shared_ptr<AdLoader> AdLoader::create(std::string adUnitId, NativeAdType format) {
    (void)format;  // unified is the only format
    std::shared_ptr<AdLoader> l(new AdLoader());
    l->unit_ = std::move(adUnitId);
    return l;
}

void AdLoader::LoadAd(const AdRequest& request) {
    auto* s = sim();
    if (!s) return;
    request_ = request;
    std::weak_ptr<AdLoader> weak = weak_from_this();
    // Copied when the load starts, so changing the sim's content meanwhile does not alter this ad.
    // There is no generation check as in beginLoad: two overlapping loads each report their own
    // result.
    NativeAdContent content = s->nativeContent;
    s->startLoad(unit_, weak, [weak, content](bool ok, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        // The loader keeps no reference to the new NativeAd; a handler that wants it later must
        // copy the shared_ptr.
        if (ok)
            self->OnUnifiedNativeAdLoaded.raise({std::make_shared<NativeAd>(content)});
        else
            self->OnAdFailedToLoad.raise({message});
    });
}

}  // namespace rp::mobileads
