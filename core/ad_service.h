#pragma once
// The game's ad operations. Every screen reaches advertising through this interface, never
// through the ad manager's own class, so the menus, the levels, the results screen and the
// developer screens know nothing of ads/. The ad manager (AdsPluginScript) implements it and
// registers itself when it is created; it lives for the whole run.
//
// None of the operations reports failure or waits for an ad: availability is decided inside,
// and each returns at once, so a caller goes straight on with its own steps.
namespace rp {
class Component;
}

class AdService {
public:
    // The registered ad manager, or nullptr while there is none (before the start-up scene's
    // ad manager exists, or in a test scene without one).
    static AdService* Instance();

    virtual void RequestInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool isinterstitailaAvailable() = 0;
    virtual void DestroyInterstitial() = 0;
    virtual void CreateAndLoadRewardedAd() = 0;
    // What the player earned is reported only through the ad manager's onRewardedAdComplete.
    virtual void ShowRewardedAd() = 0;
    virtual void RequestBannerTop() = 0;
    virtual void RequestBannerTopLeft() = 0;
    virtual void RequestBannerTopRight() = 0;
    virtual void RequestBannerBottom() = 0;
    virtual void RequestBannerBottomLeft() = 0;
    virtual void RequestBannerBottomRight() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // `pos`: 0 top, 1 bottom, 2 top left, 3 top right, 4 bottom left, 5 bottom right, 6 centre.
    virtual void RequestRectangle(int pos) = 0;
    virtual void ShowRectangleAd() = 0;
    virtual void HideRectangleAd() = 0;
    virtual void RequestChartboost() = 0;
    virtual void ShowChartBoost() = 0;

protected:
    ~AdService() = default;
    // The implementing component registers itself; the registration reads as empty once that
    // component is destroyed, so no caller is left holding a dead ad manager.
    static void Register(rp::Component* service);
};
