/*
 * Fills a scene panel with a native ad. Each request creates its own loader, which is held in a
 * list until it reports success or failure and is then dropped. A loaded ad is stored, copied into
 * whichever panel parts the scene has set, and registered with the objects that display it.
 * Requests start on waking and on enabling; a failure is logged and starts no new one.
 */
#include "ads/native_ads_script.h"

#include <algorithm>

#include "ads/medaition_setting.h"
#include "engine/log.h"

namespace ma = rp::mobileads;

void NativeAdsScript::Reflect(rp::ClassBuilder<NativeAdsScript>& c) {
    c.field("nativeAdCanvas", &NativeAdsScript::nativeAdCanvas)
        .field("nativeAdIconImage", &NativeAdsScript::nativeAdIconImage)
        .field("nativeAdChoicesAdImage", &NativeAdsScript::nativeAdChoicesAdImage)
        .field("nativeAdHeadingText", &NativeAdsScript::nativeAdHeadingText)
        .field("nativeAdAdvertiserText", &NativeAdsScript::nativeAdAdvertiserText)
        .field("nativeAdStoreText", &NativeAdsScript::nativeAdStoreText)
        .field("nativeAdBodyText", &NativeAdsScript::nativeAdBodyText)
        .state("unifiedNativeAdLoaded", &NativeAdsScript::unifiedNativeAdLoaded);
}
RP_COMPONENT(NativeAdsScript)

void NativeAdsScript::Awake() { RequestNativeAd(); }

// Showing an ad lowers the flag, so enabling the panel again normally asks for a fresh one. Until
// it arrives the panel keeps its old contents, since nothing clears them.
void NativeAdsScript::OnEnable() {
    if (!unifiedNativeAdLoaded) RequestNativeAd();
}

void NativeAdsScript::RequestNativeAd() {
    auto loader = ma::AdLoader::create(MedaitionSetting::admobNativeAdId(), ma::NativeAdType::Unified);
    // The handlers capture a plain pointer. A shared one stored in the loader's own events would
    // make the loader keep itself alive.
    const ma::AdLoader* sender = loader.get();
    loader->OnUnifiedNativeAdLoaded.add(
        [this, sender](const ma::UnifiedNativeAdEventArgs& a) { HandleUnifiedNativeAdLoaded(sender, a); });
    loader->OnAdFailedToLoad.add(
        [this, sender](const ma::AdFailedToLoadEventArgs& a) { HandleNativeAdFailedToLoad(sender, a); });
    // Listed before the load starts, so that a result arriving at once finds its entry to remove.
    loaders_.push_back(loader);
    // Built here, not by the ad manager: no request configuration of its own.
    loader->LoadAd(ma::AdRequest::Builder().AddTestDevice(MedaitionSetting::testAdDeviceId()).Build());
}

// Matches by address, so other loads still under way keep their loaders.
void NativeAdsScript::forget(const ma::AdLoader* loader) {
    std::erase_if(loaders_, [loader](const std::shared_ptr<ma::AdLoader>& l) { return l.get() == loader; });
}

void NativeAdsScript::HandleUnifiedNativeAdLoaded(const ma::AdLoader* sender, const ma::UnifiedNativeAdEventArgs& args) {
    forget(sender);
    rp::log::line("****************Native Ad  ----   loaded***********");
    unifiedNativeAdLoaded = true;
    nativeAd = args.nativeAd;
    ShowNativeAd();
    if (auto* own = go().GetComponent<rp::CanvasGroup>()) own->alpha = 1.0f;
}

void NativeAdsScript::ShowNativeAd() {
    if (!unifiedNativeAdLoaded) return;
    // Lowered before the null test, so even an empty result counts as used and does not stop the
    // next request.
    unifiedNativeAdLoaded = false;
    if (!nativeAd) return;
    // Parts the scene left unset are skipped; the rest of the panel still fills.
    rp::TextureRef icon = nativeAd->GetIconTexture();
    if (nativeAdIconImage) nativeAdIconImage->go().SetActive(true);
    if (nativeAdHeadingText) nativeAdHeadingText->text = nativeAd->GetHeadlineText();
    if (nativeAdAdvertiserText) nativeAdAdvertiserText->text = nativeAd->GetAdvertiserText();
    if (nativeAdStoreText) nativeAdStoreText->text = nativeAd->GetStore();
    if (nativeAdBodyText) nativeAdBodyText->text = nativeAd->GetBodyText();
    if (nativeAdIconImage) nativeAdIconImage->texture = icon;
    if (nativeAdCanvas) nativeAdCanvas->alpha = 1.0f;
    if (nativeAdChoicesAdImage) nativeAdChoicesAdImage->texture = nativeAd->GetAdChoicesLogoTexture();
    // Registration tells the SDK which objects show the ad's parts. The advertiser and store texts
    // are filled in above but not registered.
    if (nativeAdIconImage) nativeAd->RegisterIconImageGameObject(nativeAdIconImage->gameObject());
    if (nativeAdChoicesAdImage) nativeAd->RegisterAdChoicesLogoGameObject(nativeAdChoicesAdImage->gameObject());
    if (nativeAdHeadingText) nativeAd->RegisterHeadlineTextGameObject(nativeAdHeadingText->gameObject());
    if (nativeAdBodyText) nativeAd->RegisterBodyTextGameObject(nativeAdBodyText->gameObject());
}

void NativeAdsScript::HandleNativeAdFailedToLoad(const ma::AdLoader* sender, const ma::AdFailedToLoadEventArgs& args) {
    forget(sender);
    rp::log::line("Native ad failed to load: " + args.Message);
}
