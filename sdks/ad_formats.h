#pragma once
// What the primary ad SDK and its simulation both speak of: where a banner stands, how large
// an ad is, the request configuration and what a native ad shows.
#include <string>

namespace rp::mobileads {

enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

// Sizes in density-independent units; the smart banner takes the full width and a height
// chosen from the screen height.
struct AdSize {
    int width = 0;
    int height = 0;
    bool smart = false;
    static AdSize SmartBanner() { return {0, 0, true}; }
    static AdSize Banner() { return {320, 50, false}; }
    static AdSize MediumRectangle() { return {300, 250, false}; }
    bool operator==(const AdSize&) const = default;
};

enum class TagForChildDirectedTreatment { Unspecified, True, False };
struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
};

// What a native ad shows; any text may be empty.
struct NativeAdContent {
    std::string headline = "Test Ad: Ramp Rider Sim Ads";
    std::string advertiser = "Sim Advertiser";
    std::string store = "Sim Store";
    std::string body = "This is a simulated native test ad.";
    std::string iconTexture = "sim_ad_native_icon";
    std::string adChoicesTexture = "sim_ad_choices_logo";
};

}  // namespace rp::mobileads
