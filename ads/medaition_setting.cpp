#include "ads/medaition_setting.h"

#include "platform/settings.h"

// Settings keys and their defaults (the simulated SDK's identifier form: "rp-sim-pub-", a
// 16-digit publisher number, '~' for the application or '/' for an ad unit, 10 digits):
//   ads.admobApId              = rp-sim-pub-7265706172696465~5000000000
//   ads.admobBannerAdId        = rp-sim-pub-7265706172696465/5000000001   (banners and the rectangle)
//   ads.admobIntertetitalAdId  = rp-sim-pub-7265706172696465/5000000002
//   ads.admobRewardedAdId      = rp-sim-pub-7265706172696465/5000000003
//   ads.admobNativeAdId        = rp-sim-pub-7265706172696465/5000000004
//   ads.testAdDeviceId         = 52414D50524944455253494D44455631         (32 upper-case hex digits)
namespace {
struct Values {
    std::string apId, banner, interstitial, rewarded, native, testDevice;
};

const Values& values() {
    // Read once, on first use, so a value cannot change under an ad that is already loading.
    static const Values v{
        rp::Settings::get("ads.admobApId", "rp-sim-pub-7265706172696465~5000000000"),
        rp::Settings::get("ads.admobBannerAdId", "rp-sim-pub-7265706172696465/5000000001"),
        rp::Settings::get("ads.admobIntertetitalAdId", "rp-sim-pub-7265706172696465/5000000002"),
        rp::Settings::get("ads.admobRewardedAdId", "rp-sim-pub-7265706172696465/5000000003"),
        rp::Settings::get("ads.admobNativeAdId", "rp-sim-pub-7265706172696465/5000000004"),
        rp::Settings::get("ads.testAdDeviceId", "52414D50524944455253494D44455631"),
    };
    return v;
}
}  // namespace

const std::string& MedaitionSetting::admobApId() { return values().apId; }
const std::string& MedaitionSetting::admobBannerAdId() { return values().banner; }
const std::string& MedaitionSetting::admobIntertetitalAdId() { return values().interstitial; }
const std::string& MedaitionSetting::admobRewardedAdId() { return values().rewarded; }
const std::string& MedaitionSetting::admobNativeAdId() { return values().native; }
const std::string& MedaitionSetting::testAdDeviceId() { return values().testDevice; }
