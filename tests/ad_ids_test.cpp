// The ad identifiers from the settings file: a malformed application id or test device id is
// said once, quoted short and with control bytes shown. Its own binary: the identifiers are
// read once per process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/medaition_setting.h"
#include "engine/log.h"
#include "engine/settings.h"

TEST(AdIds, MalformedApplicationAndTestDeviceIdsAreSaidOnce) {
    rp::Settings::set("ads.admobApId", "rp-sim-pub-7265706172696465/5000000000");  // a unit's form
    rp::Settings::set("ads.testAdDeviceId", "\x1b[31m" + std::string(500, 'F'));
    rp::log::Capture capture;
    EXPECT_EQ(MedaitionSetting::admobApId(), "rp-sim-pub-7265706172696465/5000000000");
    (void)MedaitionSetting::testAdDeviceId();
    (void)MedaitionSetting::admobApId();
    const std::vector<std::string> want = {
        "Ads: ads.admobApId \"rp-sim-pub-7265706172696465/5000000000\" is not an application id "
        "(rp-sim-pub-, 16 digits, ~, 10 digits); the ads start without it",
        "Ads: ads.testAdDeviceId \"\\x1b[31mFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF...\" is not a test "
        "device id (32 upper-case hex digits); requests go without it",
    };
    EXPECT_EQ(capture.lines(), want);
    EXPECT_EQ(MedaitionSetting::problems(), want);

    rp::Settings::set("ads.admobApId", "rp-sim-pub-7265706172696465~5000000000");
    rp::Settings::set("ads.testAdDeviceId", "52414D50524944455253494D44455631");
    EXPECT_TRUE(MedaitionSetting::problems().empty());
}
