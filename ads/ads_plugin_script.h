#pragma once
#include "platform/engine.h"

// The ad manager: the one component behind every ad the game shows. It is created with the
// start-up scene, survives every scene load and is reached through Instance().
class AdsPluginScript : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<AdsPluginScript>& c);

    static AdsPluginScript* Instance() { return instance.get(); }
    static void Instance(AdsPluginScript* a) { instance = a; }

    // Fired once per reward the player earned from a rewarded video; bound in the scenes.
    rp::EventList onRewardedAdComplete;

    void Awake() override;

    void RequestInterstitial();
    void ShowInterstitial();
    bool isinterstitailaAvailable();
    void DestroyInterstitial();
    void CreateAndLoadRewardedAd();
    void ShowRewardedAd();
    void RequestBannerTop();
    void RequestBannerTopLeft();
    void RequestBannerTopRight();
    void RequestBannerBottom();
    void RequestBannerBottomLeft();
    void RequestBannerBottomRight();
    void ShowBanner();
    void HideBanner();
    void RequestRectangle(int pos);
    void ShowRectangleAd();
    void HideRectangleAd();
    void RequestChartboost();
    void ShowChartBoost();

private:
    static rp::Ref<AdsPluginScript> instance;
};
