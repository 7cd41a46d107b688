#pragma once
#include <string>
#include <vector>

// The ad identifiers of the maker's account and the one test device. Each is read from the
// settings file the first time it is asked for and never changes afterwards in the run.
class MedaitionSetting {
public:
    static const std::string& admobApId();
    static const std::string& admobBannerAdId();
    static const std::string& admobIntertetitalAdId();
    static const std::string& admobRewardedAdId();
    static const std::string& admobNativeAdId();
    static const std::string& testAdDeviceId();
    // The application and test device ids, read from the settings now, that lack the simulated
    // SDK's form: one log line each. The first read logs these once (the simulated SDK logs a
    // malformed ad unit itself, at its first load); fuzzing calls it directly.
    static std::vector<std::string> problems();
};
