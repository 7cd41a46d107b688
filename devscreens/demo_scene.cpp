/*
 * Draws a grid of buttons sized as fractions of the screen on each OnGUI call and passes a press
 * straight to AdService. The layout is worked out afresh each time, so a resized screen is
 * followed at the next draw. The two rectangle methods are registered by name in Reflect and have
 * no button drawn here. Ad calls are skipped while there is no AdService instance.
 */
#include "devscreens/demo_scene.h"

#include "core/ad_service.h"
#include "engine/device.h"
#include "engine/gui.h"

void DemoScene::Reflect(rp::ClassBuilder<DemoScene>& c) {
    c.method("ShowRectangleAd", &DemoScene::ShowRectangleAd).method("HideRectangleAd", &DemoScene::HideRectangleAd);
}
RP_COMPONENT(DemoScene)

void DemoScene::OnGUI() {
    const float W = static_cast<float>(rp::Screen::width());
    const float H = static_cast<float>(rp::Screen::height());
    // The skin's shared style: the size holds for every button drawn after this one too.
    rp::GUI::setButtonFontSize(static_cast<int>(W * 0.035f));
    const float w = W * 0.35f;
    const float h = H * 0.15f;
    const float left = W * 0.1f;
    const float right = W * 0.55f;
    // Rows start 0.175 of the height apart and a button takes 0.15: at 1000 pixels, row 0 covers
    // 50 to 200 and row 1 starts at 225.
    const float rows[] = {H * 0.05f, H * 0.225f, H * 0.4f, H * 0.575f, H * 0.75f};

    // Looked up per press: the ad manager may arrive or go while the screen is up.
    auto ads = [] { return AdService::Instance(); };
    // Button stands first in the condition so that it is drawn even without an ad manager.
    if (rp::GUI::Button({left, rows[0], w, h}, "Request\nBanner") && ads()) ads()->RequestBannerTopLeft();
    if (rp::GUI::Button({left, rows[1], w, h}, "Hide\nBanner") && ads()) ads()->HideBanner();
    if (rp::GUI::Button({left, rows[2], w, h}, "Request\nInterstitial") && ads()) ads()->RequestInterstitial();
    if (rp::GUI::Button({left, rows[3], w, h}, "Show\nInterstitial") && ads()) ads()->ShowInterstitial();
    if (rp::GUI::Button({left, rows[4], w, h}, "Destroy\nInterstitial") && ads()) ads()->DestroyInterstitial();
    if (rp::GUI::Button({right, rows[0], w, h}, "Request\nRewarded Ad") && ads()) ads()->CreateAndLoadRewardedAd();
    if (rp::GUI::Button({right, rows[1], w, h}, "Show\nRewarded Ad") && ads()) ads()->ShowRewardedAd();
    if (rp::GUI::Button({right, rows[2], w, h}, "Request\nChartboost") && ads()) ads()->RequestChartboost();
    if (rp::GUI::Button({right, rows[3], w, h}, "Show\nChartBoost") && ads()) ads()->ShowChartBoost();
}

void DemoScene::ShowRectangleAd() {
    if (AdService* ads = AdService::Instance()) ads->RequestRectangle(4);  // bottom left
}

void DemoScene::HideRectangleAd() {
    if (AdService* ads = AdService::Instance()) ads->HideRectangleAd();
}
