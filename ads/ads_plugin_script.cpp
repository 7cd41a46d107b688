#include "ads/ads_plugin_script.h"

rp::Ref<AdsPluginScript> AdsPluginScript::instance;

void AdsPluginScript::Reflect(rp::ClassBuilder<AdsPluginScript>& c) {
    c.field("onRewardedAdComplete", &AdsPluginScript::onRewardedAdComplete)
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
        .method("ShowChartBoost", &AdsPluginScript::ShowChartBoost);
}
RP_COMPONENT(AdsPluginScript)

void AdsPluginScript::Awake() {
    // One ad manager for the whole run: a copy that arrives with a later scene removes itself
    // and leaves the registered one alone.
    if (instance) {
        go().Destroy();
        return;
    }
    instance = this;
    go().DontDestroyOnLoad();
}

// The operations reach the simulated ad SDKs; until those exist they return at once,
// which is all any caller relies on.
void AdsPluginScript::RequestInterstitial() {}
void AdsPluginScript::ShowInterstitial() {}
bool AdsPluginScript::isinterstitailaAvailable() { return false; }
void AdsPluginScript::DestroyInterstitial() {}
void AdsPluginScript::CreateAndLoadRewardedAd() {}
void AdsPluginScript::ShowRewardedAd() {}
void AdsPluginScript::RequestBannerTop() {}
void AdsPluginScript::RequestBannerTopLeft() {}
void AdsPluginScript::RequestBannerTopRight() {}
void AdsPluginScript::RequestBannerBottom() {}
void AdsPluginScript::RequestBannerBottomLeft() {}
void AdsPluginScript::RequestBannerBottomRight() {}
void AdsPluginScript::ShowBanner() {}
void AdsPluginScript::HideBanner() {}
void AdsPluginScript::RequestRectangle(int) {}
void AdsPluginScript::ShowRectangleAd() {}
void AdsPluginScript::HideRectangleAd() {}
void AdsPluginScript::RequestChartboost() {}
void AdsPluginScript::ShowChartBoost() {}
