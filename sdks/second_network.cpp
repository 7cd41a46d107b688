/*
 * Keeps a started flag and, per format, a set of cached and a set of fetching locations in the
 * sim, and reports through one process-wide Events object. A location goes from fetching to cached
 * when a fetch succeeds, and leaves the cache once the sim accepts the ad for display. The public
 * cache and show functions only pick the format and call fetch or show, which report from posted
 * callbacks. With auto-cache on, a display starts the next fetch.
 */
#include "sdks/second_network.h"

#include "sdks/ad_sim.h"

namespace rp::secondads {
namespace {

// The sim starts the network; the SDK reports it to its listeners.
[[maybe_unused]] const bool kStartReported = [] {
    // Runs during static initialization to register the start callback; the constant's value is
    // never read. events() is called only when the network starts.
    adsim::setSecondNetworkStarted([] { events().didInitialize.raise(true); });
    return true;
}();
adsim::AdSim* sim() { return adsim::AdSim::current(); }

enum class Format { Interstitial, Rewarded };

std::set<std::string>& cached(adsim::AdSim& s, Format f) {
    return f == Format::Interstitial ? s.second().cachedInterstitials : s.second().cachedRewarded;
}
std::set<std::string>& fetching(adsim::AdSim& s, Format f) {
    return f == Format::Interstitial ? s.second().fetchingInterstitials : s.second().fetchingRewarded;
}

void raiseCached(Format f, const std::string& loc) {
    if (f == Format::Interstitial)
        events().didCacheInterstitial.raise(loc);
    else
        events().didCacheRewardedVideo.raise(loc);
}
void raiseFailed(Format f, const std::string& loc, ImpressionError e) {
    if (f == Format::Interstitial)
        events().didFailToLoadInterstitial.raise(loc, e);
    else
        events().didFailToLoadRewardedVideo.raise(loc, e);
}

void fetch(adsim::AdSim& s, Format f, const std::string& loc) {
    if (!s.second().started) {
        s.post(s.token(), 0.0, [f, loc] { raiseFailed(f, loc, ImpressionError::SessionNotStarted); });
        return;
    }
    if (cached(s, f).count(loc)) {
        // Already in the cache: the SDK says so again rather than fetching twice.
        s.post(s.token(), 0.0, [f, loc] { raiseCached(f, loc); });
        return;
    }
    // insert() yields false for a location already in the set, so two cache calls for "Default"
    // before the result give one fetch and one report.
    if (!fetching(s, f).insert(loc).second) return;  // the fetch under way will report
    // The outcome is settled when the fetch starts, not when it ends.
    const bool ok = s.fillOk();
    adsim::AdSim* self = &s;
    s.post(s.token(), s.latency(), [self, f, loc, ok] {
        // Both sets are updated before listeners hear of it: a failure handler that caches the
        // same location again starts a new fetch instead of being ignored as a duplicate, and a
        // success handler already finds the ad cached.
        fetching(*self, f).erase(loc);
        if (ok) {
            cached(*self, f).insert(loc);
            raiseCached(f, loc);
        } else {
            raiseFailed(f, loc, ImpressionError::NoAdFound);
        }
    });
}

void show(adsim::AdSim& s, Format f, const std::string& loc) {
    adsim::AdSim* self = &s;
    // The checks run at delivery, not at the call, so they see the cache as it is then.
    s.post(s.token(), 0.0, [self, f, loc] {
        if (!self->second().started) return raiseFailed(f, loc, ImpressionError::SessionNotStarted);
        if (!cached(*self, f).count(loc)) return raiseFailed(f, loc, ImpressionError::NoAdFound);
        const bool mayShow = f == Format::Interstitial ? events().shouldDisplayInterstitial.ask(loc)
                                                       : events().shouldDisplayRewardedVideo.ask(loc);
        if (!mayShow) return;  // the ad stays cached for a later show
        adsim::AdSim::FullScreenAd ad;
        ad.owner = self->token();
        auto finish = [self, f, loc] {
            self->post(self->token(), 0.0, [f, loc] {
                if (f == Format::Interstitial) {
                    events().didDismissInterstitial.raise(loc);
                    events().didCloseInterstitial.raise(loc);
                } else {
                    events().didDismissRewardedVideo.raise(loc);
                    events().didCloseRewardedVideo.raise(loc);
                }
            });
        };
        ad.onClose = finish;
        ad.onClick = [self, f, loc] {
            // Posted before the ad is closed, to queue the click ahead of the dismissal and close
            // reports that finish posts.
            self->post(self->token(), 0.0, [f, loc] {
                if (f == Format::Interstitial)
                    events().didClickInterstitial.raise(loc);
                else
                    events().didClickRewardedVideo.raise(loc);
            });
            // A click takes the player to the store: the ad goes away.
            self->closeFullScreen();
        };
        if (f == Format::Interstitial) {
            ad.kind = adsim::FullScreenKind::SecondInterstitial;
        } else {
            ad.kind = adsim::FullScreenKind::SecondRewarded;
            ad.onEarn = [self, loc] {
                self->post(self->token(), 0.0,
                           [loc] { events().didCompleteRewardedVideo.raise(loc, kRewardedVideoReward); });
            };
        }
        if (!self->showFullScreen(std::move(ad))) return;
        // Erased only after the sim accepts the ad, so a refused one stays cached, and before
        // auto-caching below: were "Default" still in the set, fetch would report it as cached
        // instead of loading a new ad.
        cached(*self, f).erase(loc);
        if (f == Format::Interstitial) {
            events().didDisplayInterstitial.raise(loc);
        } else {
            events().willDisplayVideo.raise(loc);
            events().didDisplayRewardedVideo.raise(loc);
        }
        if (self->second().autoCache) fetch(*self, f, loc);
    });
}
}  // namespace

std::string toString(ImpressionError e) {
    switch (e) {
        case ImpressionError::Internal: return "Internal";
        case ImpressionError::NoAdFound: return "NoAdFound";
        case ImpressionError::SessionNotStarted: return "SessionNotStarted";
        case ImpressionError::TooManyConnections: return "TooManyConnections";
        case ImpressionError::NetworkFailure: return "NetworkFailure";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers that
    // warn about missing cases can point out a new enumerator.
    return "Internal";
}

std::string toString(ClickError e) {
    switch (e) {
        case ClickError::UriInvalid: return "UriInvalid";
        case ClickError::UriUnrecognized: return "UriUnrecognized";
        case ClickError::Internal: return "Internal";
    }
    return "Internal";
}

// The sum is written out by hand, so a new event must be added here or its handlers go uncounted.
size_t Events::totalHandlers() const {
    return didInitialize.size() + didFailToLoadInterstitial.size() + didDismissInterstitial.size() +
           didCloseInterstitial.size() + didClickInterstitial.size() + didCacheInterstitial.size() +
           shouldDisplayInterstitial.size() + didDisplayInterstitial.size() + didFailToRecordClick.size() +
           didFailToLoadRewardedVideo.size() + didDismissRewardedVideo.size() + didCloseRewardedVideo.size() +
           didClickRewardedVideo.size() + didCacheRewardedVideo.size() + shouldDisplayRewardedVideo.size() +
           didCompleteRewardedVideo.size() + didDisplayRewardedVideo.size() + didPauseClickForConfirmation.size() +
           willDisplayVideo.size();
}

// Built on first use and kept for the whole process, so handlers outlive any one sim and stay
// until removed by id.
Events& events() {
    static Events e;
    return e;
}

bool isInitialized() { return sim() && sim()->second().started; }

// show reads the flag after a display; turning it on starts no fetch by itself.
void setAutoCacheAds(bool on) {
    if (auto* s = sim()) s->second().autoCache = on;
}
bool getAutoCacheAds() { return sim() && sim()->second().autoCache; }

void addDataUseConsent(DataUseConsent c) {
    if (auto* s = sim()) s->second().consents.push_back(static_cast<int>(c));
}
// Consents are stored as ints and cast back in the order added, repeats included.
std::vector<DataUseConsent> dataUseConsents() {
    std::vector<DataUseConsent> out;
    if (auto* s = sim())
        for (int c : s->second().consents) out.push_back(static_cast<DataUseConsent>(c));
    return out;
}

void cacheInterstitial(const std::string& location) {
    if (auto* s = sim()) fetch(*s, Format::Interstitial, location);
}
// A fetch still under way does not count.
bool hasInterstitial(const std::string& location) {
    return sim() && sim()->second().cachedInterstitials.count(location) > 0;
}
void showInterstitial(const std::string& location) {
    if (auto* s = sim()) show(*s, Format::Interstitial, location);
}
void cacheRewardedVideo(const std::string& location) {
    if (auto* s = sim()) fetch(*s, Format::Rewarded, location);
}
bool hasRewardedVideo(const std::string& location) {
    return sim() && sim()->second().cachedRewarded.count(location) > 0;
}
void showRewardedVideo(const std::string& location) {
    if (auto* s = sim()) show(*s, Format::Rewarded, location);
}

}  // namespace rp::secondads
