#include "core/splash_controller.h"

#include "core/ad_service.h"
#include "core/keys.h"
#include "engine/device.h"

void SplashController::Reflect(rp::ClassBuilder<SplashController>& c) {
    c.method("LoadSplash", &SplashController::LoadSplash);
}
RP_COMPONENT(SplashController)

void SplashController::Start() {
    rp::Screen::setSleepTimeout(rp::Screen::kNeverSleep);
    // The menu load is scheduled before the first ad call, so nothing an ad does can hold it up.
    Invoke("LoadSplash", 3.5f);
    if (AdService* ads = AdService::Instance()) {
        ads->RequestInterstitial();
        ads->CreateAndLoadRewardedAd();
        ads->RequestChartboost();
    }
}

void SplashController::LoadSplash() {
    auto load = rp::SceneManager::LoadSceneAsync(scenes::MainMenu);
    load->allowSceneActivation = true;
}
