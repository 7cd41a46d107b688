#pragma once
// The primary mobile ad SDK, simulated: start-up with an adapter report, a global request
// configuration, ad requests, banner views, interstitials, rewarded ads and native ads.
//
// Ad objects are made with create() and held by shared_ptr. Every event is delivered later on
// the main thread (by the AdSim module's beginFrame), never inside the call that caused it; an
// object that has been dropped by its owner delivers nothing more.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdks/ad_formats.h"
#include "sdks/ad_sim.h"
#include "sdks/sdk_event.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace rp {
class GameObject;
}
namespace rp::mobileads {

using adsim::SdkEvent;

struct AdRequest {
    std::vector<std::string> testDevices;
    // The configuration in force when the request was built; loads are served under it.
    RequestConfiguration configuration;
    class Builder {
    public:
        Builder& AddTestDevice(std::string id) {
            devices_.push_back(std::move(id));
            return *this;
        }
        AdRequest Build() const;

    private:
        std::vector<std::string> devices_;
    };
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};
struct AdErrorEventArgs {
    std::string Message;
};
struct Reward {
    std::string Type;
    double Amount = 0.0;
};

enum class AdapterState { NotReady = 0, Ready = 1 };
struct AdapterStatus {
    AdapterState InitializationState = AdapterState::NotReady;
    std::string Description;
    int Latency = 0;
};
struct InitializationStatus {
    // Adapter name → status, walked in the map's order.
    std::map<std::string, AdapterStatus> adapterStatusMap;
};

namespace MobileAds {
// The option only has an effect on iOS; the simulation records it.
void SetiOSAppPauseOnBackground(bool pause);
bool iOSAppPauseOnBackground();
// Returns at once; the callback runs once, later, with the adapters' report.
void Initialize(std::function<void(const InitializationStatus&)> onComplete);
void SetRequestConfiguration(const RequestConfiguration& cfg);
RequestConfiguration GetRequestConfiguration();
}  // namespace MobileAds

// The load/fail bookkeeping every format shares.
enum class LoadState { Idle, Loading, Loaded, Failed };

class BannerView : public adsim::TrackedBanner, public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> create(std::string adUnitId, AdSize size, AdPosition position);
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();  // for good: later calls do nothing

    SdkEvent<> OnAdLoaded;
    SdkEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdClosed;
    SdkEvent<> OnAdLeavingApplication;

    const std::string& adUnitId() const { return unit_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    LoadState state() const { return state_; }
    bool hidden() const { return hidden_; }
    bool released() const override { return released_; }
    // On screen: loaded, not hidden, not released.
    bool visible() const override { return state_ == LoadState::Loaded && !hidden_ && !released_; }
    const AdRequest& lastRequest() const { return request_; }
    // The player tapped the banner (the sim's pointer layer calls this): it reports opening
    // and leaving the application, and the advertiser's page covers the screen; closing the
    // page reports closed. Nothing happens while the banner is off screen or a page shows.
    void simulateClick() override;

private:
    template <class Ad>
    friend void beginLoad(Ad& ad, adsim::AdSim& s);
    BannerView() = default;
    std::string unit_;
    AdSize size_;
    AdPosition position_ = AdPosition::Top;
    LoadState state_ = LoadState::Idle;
    bool hidden_ = false;
    bool released_ = false;
    AdRequest request_;
    int loadGeneration_ = 0;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> create(std::string adUnitId);
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return state_ == LoadState::Loaded && !released_ && !shown_; }
    void Show();
    void Destroy();

    SdkEvent<> OnAdLoaded;
    SdkEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdClosed;
    SdkEvent<> OnAdLeavingApplication;

    const std::string& adUnitId() const { return unit_; }
    LoadState state() const { return state_; }
    bool released() const { return released_; }

private:
    template <class Ad>
    friend void beginLoad(Ad& ad, adsim::AdSim& s);
    InterstitialAd() = default;
    std::string unit_;
    LoadState state_ = LoadState::Idle;
    bool released_ = false;
    bool shown_ = false;  // an interstitial shows once
    int loadGeneration_ = 0;
};

// The SDK offers no release for rewarded ads: dropping the object is all there is.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    static std::shared_ptr<RewardedAd> create(std::string adUnitId);
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return state_ == LoadState::Loaded && !shown_; }
    void Show();

    SdkEvent<> OnAdLoaded;
    SdkEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<const AdErrorEventArgs&> OnAdFailedToShow;
    SdkEvent<const Reward&> OnUserEarnedReward;
    SdkEvent<> OnAdClosed;

    const std::string& adUnitId() const { return unit_; }
    LoadState state() const { return state_; }

private:
    template <class Ad>
    friend void beginLoad(Ad& ad, adsim::AdSim& s);
    RewardedAd() = default;
    std::string unit_;
    LoadState state_ = LoadState::Idle;
    bool shown_ = false;
    int loadGeneration_ = 0;
};

class NativeAd {
public:
    explicit NativeAd(NativeAdContent c) : content_(std::move(c)) {}
    std::string GetHeadlineText() const { return content_.headline; }
    std::string GetAdvertiserText() const { return content_.advertiser; }
    std::string GetStore() const { return content_.store; }
    std::string GetBodyText() const { return content_.body; }
    TextureRef GetIconTexture() const { return {content_.iconTexture}; }
    TextureRef GetAdChoicesLogoTexture() const { return {content_.adChoicesTexture}; }
    // The views whose impressions and clicks the SDK tracks; true when taken.
    bool RegisterIconImageGameObject(GameObject* obj);
    bool RegisterAdChoicesLogoGameObject(GameObject* obj);
    bool RegisterHeadlineTextGameObject(GameObject* obj);
    bool RegisterBodyTextGameObject(GameObject* obj);

    enum class View { Icon, AdChoices, Headline, Body };
    // In the order registered.
    const std::vector<std::pair<View, Ref<GameObject>>>& registeredViews() const { return views_; }

private:
    bool add(View v, GameObject* obj);
    NativeAdContent content_;
    std::vector<std::pair<View, Ref<GameObject>>> views_;
};

enum class NativeAdType { Unified };

struct UnifiedNativeAdEventArgs {
    std::shared_ptr<NativeAd> nativeAd;
};

class AdLoader : public std::enable_shared_from_this<AdLoader> {
public:
    static std::shared_ptr<AdLoader> create(std::string adUnitId, NativeAdType format);
    void LoadAd(const AdRequest& request);

    SdkEvent<const UnifiedNativeAdEventArgs&> OnUnifiedNativeAdLoaded;
    SdkEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;

    const std::string& adUnitId() const { return unit_; }
    const AdRequest& lastRequest() const { return request_; }

private:
    AdLoader() = default;
    std::string unit_;
    AdRequest request_;
};

}  // namespace rp::mobileads
