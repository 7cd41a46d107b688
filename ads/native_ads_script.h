#pragma once
#include <memory>
#include <vector>

#include "sdks/mobile_ads.h"
#include "engine/engine.h"
#include "engine/ui.h"

// A native ad panel: loads one native ad of the primary SDK and fills the panel's icon,
// ad-choices logo and texts with it. Every activation without an ad waiting asks for a fresh one.
class NativeAdsScript : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<NativeAdsScript>& c);

    rp::Ref<rp::CanvasGroup> nativeAdCanvas;
    rp::Ref<rp::RawImage> nativeAdIconImage;
    rp::Ref<rp::RawImage> nativeAdChoicesAdImage;
    rp::Ref<rp::Text> nativeAdHeadingText;
    rp::Ref<rp::Text> nativeAdAdvertiserText;
    rp::Ref<rp::Text> nativeAdStoreText;
    rp::Ref<rp::Text> nativeAdBodyText;

    void Awake() override;
    void OnEnable() override;

    const rp::mobileads::NativeAd* currentAd() const { return nativeAd.get(); }
    size_t loadsInFlight() const { return loaders_.size(); }

private:
    void RequestNativeAd();
    void ShowNativeAd();
    void HandleUnifiedNativeAdLoaded(const rp::mobileads::AdLoader* sender,
                                     const rp::mobileads::UnifiedNativeAdEventArgs& args);
    void HandleNativeAdFailedToLoad(const rp::mobileads::AdLoader* sender,
                                    const rp::mobileads::AdFailedToLoadEventArgs& args);
    void forget(const rp::mobileads::AdLoader* loader);

    std::shared_ptr<rp::mobileads::NativeAd> nativeAd;
    bool unifiedNativeAdLoaded = false;
    // Every load under way keeps its loader: two may run at once, and the later one to finish
    // fills the panel last.
    std::vector<std::shared_ptr<rp::mobileads::AdLoader>> loaders_;
};
