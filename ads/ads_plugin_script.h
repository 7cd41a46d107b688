#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ad_service.h"
#include "sdks/mobile_ads.h"
#include "sdks/second_network.h"
#include "engine/engine.h"

// The ad manager: the one component behind every ad the game shows, and the game's ad service
// (core/ad_service.h), through which every screen calls it. It is created with the start-up
// scene, survives every scene load and is reached through Instance(). It owns one
// banner, one medium rectangle, one interstitial and one rewarded video of the primary SDK
// at a time, drives the second network's interstitial, and logs every SDK event.
class AdsPluginScript : public rp::Component, public AdService {
public:
    static void Reflect(rp::ClassBuilder<AdsPluginScript>& c);

    static AdsPluginScript* Instance() { return instance.get(); }
    static void Instance(AdsPluginScript* a);

    // Fired once per reward the player earned from a rewarded video; bound in the scenes.
    rp::EventList onRewardedAdComplete;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;
    // Runs the retries of failed interstitial loads that are due.
    void Update() override;

    void InitializeMobileAds();

    void RequestInterstitial() override;
    void ShowInterstitial() override;
    bool isinterstitailaAvailable() override;
    void DestroyInterstitial() override;
    void CreateAndLoadRewardedAd() override;
    void ShowRewardedAd() override;
    void RequestBannerTop() override;
    void RequestBannerTopLeft() override;
    void RequestBannerTopRight() override;
    void RequestBannerBottom() override;
    void RequestBannerBottomLeft() override;
    void RequestBannerBottomRight() override;
    void ShowBanner() override;
    void HideBanner() override;
    void RequestRectangle(int pos) override;
    void ShowRectangleAd() override;
    void HideRectangleAd() override;
    void RequestChartboost() override;
    void ShowChartBoost() override;

    void SetupDelegates();
    void DeactivateDelegates();

    // ---- primary SDK handlers
    void HandleInitCompleteAction(const rp::mobileads::InitializationStatus& status);
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const rp::mobileads::AdFailedToLoadEventArgs& args);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleRectangleAdLoaded();
    void HandleRectangleAdFailedToLoad(const rp::mobileads::AdFailedToLoadEventArgs& args);
    void HandleRectangleAdOpened();
    void HandleRectangleAdClosed();
    void HandleRectangleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const rp::mobileads::AdFailedToLoadEventArgs& args);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const rp::mobileads::AdFailedToLoadEventArgs& args);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const rp::mobileads::AdErrorEventArgs& args);
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(const rp::mobileads::Reward& reward);

    // ---- second network handlers
    void didInitialize(bool status);
    void didFailToLoadInterstitial(const std::string& location, rp::secondads::ImpressionError error);
    void didDismissInterstitial(const std::string& location);
    void didCloseInterstitial(const std::string& location);
    void didClickInterstitial(const std::string& location);
    void didCacheInterstitial(const std::string& location);
    bool shouldDisplayInterstitial(const std::string& location);
    void didDisplayInterstitial(const std::string& location);
    void didFailToRecordClick(const std::string& location, rp::secondads::ClickError error);
    void didFailToLoadRewardedVideo(const std::string& location, rp::secondads::ImpressionError error);
    void didDismissRewardedVideo(const std::string& location);
    void didCloseRewardedVideo(const std::string& location);
    void didClickRewardedVideo(const std::string& location);
    void didCacheRewardedVideo(const std::string& location);
    bool shouldDisplayRewardedVideo(const std::string& location);
    void didCompleteRewardedVideo(const std::string& location, int reward);
    void didDisplayRewardedVideo(const std::string& location);
    void didPauseClickForConfirmation();
    void willDisplayVideo(const std::string& location);

    // Read-only views for tools and tests.
    const rp::mobileads::BannerView* currentBanner() const { return bannerView.get(); }
    const rp::mobileads::BannerView* currentRectangle() const { return rectangleAdBannerView.get(); }
    const rp::mobileads::InterstitialAd* currentInterstitial() const { return interstitial.get(); }
    const rp::mobileads::RewardedAd* currentRewardedAd() const { return rewardedAd.get(); }

    // A failed load is asked for again later, each time twice as late up to a bound: a
    // network that keeps failing is not asked every frame, and one that comes back is used
    // again instead of never. Times are the engine's unscaled seconds, so a pause waits too.
    struct Retry {
        static constexpr double kFirstDelay = 5.0;
        static constexpr double kLongestDelay = 300.0;
        int failures = 0;
        double dueAt = -1.0;  // below 0: none planned

        void failed(double now);
        void succeeded() { failures = 0, dueAt = -1.0; }
        void cancel() { dueAt = -1.0; }
        bool planned() const { return dueAt >= 0.0; }
        // True once, when a planned retry's time has come.
        bool due(double now);
    };
    const Retry& interstitialRetry() const { return interstitialRetry_; }
    const Retry& secondNetworkRetry() const { return secondNetworkRetry_; }

private:
    static rp::Ref<AdsPluginScript> instance;

    rp::mobileads::AdRequest CreateAdRequest();
    void AddLog(const std::string& text);
    void requestBanner(rp::mobileads::AdSize size, rp::mobileads::AdPosition pos);

    std::shared_ptr<rp::mobileads::BannerView> bannerView;
    std::shared_ptr<rp::mobileads::InterstitialAd> interstitial;
    std::shared_ptr<rp::mobileads::RewardedAd> rewardedAd;
    std::shared_ptr<rp::mobileads::BannerView> rectangleAdBannerView;

    bool showInterstitial = true;
    bool showRewardedVideo = true;

    Retry interstitialRetry_;
    Retry secondNetworkRetry_;

    // How to undo each second-network subscription, in the order they were made.
    std::vector<std::function<void()>> detachers_;
};
