#pragma once
// The second ad network's SDK, simulated: it starts by itself a while after launch, caches
// interstitials and rewarded videos per named location, asks before it displays one, and
// reports everything through nineteen app-wide events.
#include <string>
#include <vector>

#include "sdks/sdk_event.h"

namespace rp::secondads {

using adsim::SdkEvent;
using adsim::SdkQuery;

inline const std::string kLocationDefault = "Default";

// The SDK's names for why a load failed or a click was not recorded.
enum class ImpressionError { Internal, NoAdFound, SessionNotStarted, TooManyConnections, NetworkFailure };
enum class ClickError { UriInvalid, UriUnrecognized, Internal };
std::string toString(ImpressionError e);
std::string toString(ClickError e);

enum class DataUseConsent { NoBehavioral, Behavioral };

// The events are the app's, not an object's: whoever subscribes hears every location.
struct Events {
    SdkEvent<bool> didInitialize;
    SdkEvent<const std::string&, ImpressionError> didFailToLoadInterstitial;
    SdkEvent<const std::string&> didDismissInterstitial;
    SdkEvent<const std::string&> didCloseInterstitial;
    SdkEvent<const std::string&> didClickInterstitial;
    SdkEvent<const std::string&> didCacheInterstitial;
    SdkQuery<const std::string&> shouldDisplayInterstitial;
    SdkEvent<const std::string&> didDisplayInterstitial;
    SdkEvent<const std::string&, ClickError> didFailToRecordClick;
    SdkEvent<const std::string&, ImpressionError> didFailToLoadRewardedVideo;
    SdkEvent<const std::string&> didDismissRewardedVideo;
    SdkEvent<const std::string&> didCloseRewardedVideo;
    SdkEvent<const std::string&> didClickRewardedVideo;
    SdkEvent<const std::string&> didCacheRewardedVideo;
    SdkQuery<const std::string&> shouldDisplayRewardedVideo;
    SdkEvent<const std::string&, int> didCompleteRewardedVideo;
    SdkEvent<const std::string&> didDisplayRewardedVideo;
    SdkEvent<> didPauseClickForConfirmation;
    SdkEvent<const std::string&> willDisplayVideo;

    // Total handlers attached across the nineteen, for checks.
    size_t totalHandlers() const;
};
Events& events();

// Every operation is a no-op (and isInitialized false) while no AdSim module runs.
bool isInitialized();
void setAutoCacheAds(bool on);
bool getAutoCacheAds();
void addDataUseConsent(DataUseConsent c);
std::vector<DataUseConsent> dataUseConsents();

void cacheInterstitial(const std::string& location);
bool hasInterstitial(const std::string& location);
void showInterstitial(const std::string& location);
void cacheRewardedVideo(const std::string& location);
bool hasRewardedVideo(const std::string& location);
void showRewardedVideo(const std::string& location);

// What a rewarded video of this network pays when watched to the end.
inline constexpr int kRewardedVideoReward = 25;

}  // namespace rp::secondads
