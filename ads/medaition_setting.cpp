#include "ads/medaition_setting.h"

#include "sdks/ad_sim.h"
#include "engine/log.h"
#include "engine/settings.h"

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

Values read() {
    return {
        rp::Settings::get("ads.admobApId", "rp-sim-pub-7265706172696465~5000000000"),
        rp::Settings::get("ads.admobBannerAdId", "rp-sim-pub-7265706172696465/5000000001"),
        rp::Settings::get("ads.admobIntertetitalAdId", "rp-sim-pub-7265706172696465/5000000002"),
        rp::Settings::get("ads.admobRewardedAdId", "rp-sim-pub-7265706172696465/5000000003"),
        rp::Settings::get("ads.admobNativeAdId", "rp-sim-pub-7265706172696465/5000000004"),
        rp::Settings::get("ads.testAdDeviceId", "52414D50524944455253494D44455631"),
    };
}

std::vector<std::string> problemsOf(const Values& v) {
    std::vector<std::string> found;
    auto bad = [&](const char* key, const std::string& value, const char* form) {
        found.push_back(std::string("Ads: ") + key + " \"" + rp::log::excerpt(value) + "\" is not " + form);
    };
    if (!rp::adsim::isAppId(v.apId))
        bad("ads.admobApId", v.apId, "an application id (rp-sim-pub-, 16 digits, ~, 10 digits); the ads start without it");
    if (!rp::adsim::isTestDeviceId(v.testDevice))
        bad("ads.testAdDeviceId", v.testDevice, "a test device id (32 upper-case hex digits); requests go without it");
    return found;
}

const Values& values() {
    // Read once, on first use, so a value cannot change under an ad that is already loading;
    // a malformed one is said then, once.
    static const Values v = [] {
        Values read_ = read();
        for (const auto& line : problemsOf(read_)) rp::log::line(line);
        return read_;
    }();
    return v;
}
}  // namespace

const std::string& MedaitionSetting::admobApId() { return values().apId; }
const std::string& MedaitionSetting::admobBannerAdId() { return values().banner; }
const std::string& MedaitionSetting::admobIntertetitalAdId() { return values().interstitial; }
const std::string& MedaitionSetting::admobRewardedAdId() { return values().rewarded; }
const std::string& MedaitionSetting::admobNativeAdId() { return values().native; }
const std::string& MedaitionSetting::testAdDeviceId() { return values().testDevice; }

std::vector<std::string> MedaitionSetting::problems() { return problemsOf(read()); }
