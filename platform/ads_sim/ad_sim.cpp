/*
 * Simulates an ad network inside the engine: loads succeed or fail after a delay, both taken from
 * the settings, and one full-screen ad at most is up at a time. Delayed results go through a
 * single queue that post fills and beginFrame empties, after checking the timers, so an event they
 * queue without delay can go out in the same frame. Each queued event has a weak owner and is
 * dropped once that owner is gone. A full-screen ad blocks input from showFullScreen until
 * closeFullScreen or the destructor.
 */
#include "platform/ads_sim/ad_sim.h"

#include "platform/ads_sim/second_network.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace rp::adsim {
namespace {
AdSim* gCurrent = nullptr;

// The length test keeps the range inside the string. The characters are taken as unsigned because
// isdigit is undefined for negative values.
bool digits(const std::string& s, size_t from, size_t n) {
    if (s.size() < from + n) return false;
    return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// prefix, 16-digit publisher, separator, 10-digit number.
bool idShape(const std::string& id, char sep) {
    // Exactly 27 characters must follow the prefix, and testing the size first keeps the index p +
    // 16 valid. The separator alone tells an ad unit id from an app id.
    const size_t p = kIdPrefix.size();
    return id.size() == p + 16 + 1 + 10 && id.compare(0, p, kIdPrefix) == 0 && digits(id, p, 16) &&
           id[p + 16] == sep && digits(id, p + 17, 10);
}
}  // namespace

bool isAdUnitId(const std::string& id) { return idShape(id, '/'); }
bool isAppId(const std::string& id) { return idShape(id, '~'); }
// Takes 32 hexadecimal digits in upper case; lower-case letters are refused.
bool isTestDeviceId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'A' && c <= 'F');
           });
}

float densityFor(int screenW, int screenH) {
    (void)screenW;
    // Treats the screen as 360 units high whatever its width: 1080 pixels give 3, 720 give 2, and
    // anything under 360 is held at 1.
    float d = static_cast<float>(screenH) / 360.0f;
    return d < 1.0f ? 1.0f : d;
}

PixelRect bannerRect(mobileads::AdSize size, mobileads::AdPosition pos, int screenW, int screenH) {
    const float d = densityFor(screenW, screenH);
    const float W = static_cast<float>(screenW), H = static_cast<float>(screenH);
    float w, h;
    if (size.smart) {
        // The smart banner's height follows the screen height in units, as phones do.
        const float units = H / d;
        const float hu = units <= 400.0f ? 32.0f : (units <= 720.0f ? 50.0f : 90.0f);
        w = W;
        h = hu * d;
    } else {
        // A size of 320 by 50 on a screen 1080 pixels high becomes 960 by 150 pixels.
        w = static_cast<float>(size.width) * d;
        h = static_cast<float>(size.height) * d;
    }
    using P = mobileads::AdPosition;
    // Starts centred at the top edge, and the cases change only what differs; y grows downwards.
    // On a 1920 by 1080 screen a 960 by 150 banner sits at (480, 930) for Bottom and (960, 0) for
    // TopRight.
    float x = (W - w) * 0.5f, y = 0.0f;
    switch (pos) {
        case P::Top: break;
        case P::Bottom: y = H - h; break;
        case P::TopLeft: x = 0.0f; break;
        case P::TopRight: x = W - w; break;
        case P::BottomLeft: x = 0.0f; y = H - h; break;
        case P::BottomRight: x = W - w; y = H - h; break;
        case P::Center: y = (H - h) * 0.5f; break;
    }
    return {x, y, w, h};
}

AdSim::AdSim(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            Engine* e = Engine::tryCurrent();
            return e ? e->unscaledTime() : 0.0;
        };
    const std::string fill = Settings::get("ads.fill", "ok");
    if (fill == "fail") {
        fillOk_ = false;
    } else if (fill != "ok") {
        log::line("ads.fill: \"" + fill + "\" is neither ok nor fail; using ok");
    }
    const std::string lat = Settings::get("ads.latency", "0.5");
    char* end = nullptr;
    double v = std::strtod(lat.c_str(), &end);
    // Refuses text with no number, trailing characters as in "2s", negative values and more than
    // an hour. Writing !(v >= 0.0) also catches NaN, which v < 0.0 would let through. A refused
    // value leaves latency_ as it was initialised.
    if (end == lat.c_str() || *end != '\0' || !(v >= 0.0) || v > 3600.0) {
        log::line("ads.latency: \"" + lat + "\" is not a number of seconds; using 0.5");
    } else {
        latency_ = v;
    }
    launchedAt_ = now();
    gCurrent = this;
}

AdSim::~AdSim() {
    // Cleared only if still ours, so destroying an older simulator does not unregister a newer
    // one.
    if (gCurrent == this) gCurrent = nullptr;
    // Otherwise input would stay blocked with no ad left to close.
    if (full_.kind != FullScreenKind::None) Input::setBlocked(false);
}

AdSim* AdSim::current() { return gCurrent; }

double AdSim::now() const { return clock_(); }

// The sequence number keeps events with the same due time in posting order and lets deliver tell
// old ones from new.
void AdSim::post(std::weak_ptr<void> owner, double delay, std::function<void()> fn) {
    queue_.push_back({now() + delay, nextSeq_++, std::move(owner), std::move(fn)});
}

void AdSim::deliver() {
    // Only what was queued before this delivery began: an event raised by a handler waits for
    // the next frame, so a zero-latency retry loop cannot spin inside one frame.
    const long limit = nextSeq_;
    const double t = now();
    // Runs the earliest due event first, ties by sequence: at time 1.2, one due at 0.8 goes before
    // one due at 1.0 even if posted later. The search restarts each round because a handler may
    // change the queue.
    for (;;) {
        auto best = queue_.end();
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (it->seq >= limit || it->due > t) continue;
            if (best == queue_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == queue_.end()) break;
        // Taken out before the call, since a handler that posts could move the queue's storage
        // under a reference into it.
        Pending p = std::move(*best);
        queue_.erase(best);
        // Held for the call: a handler may drop the object whose event this is.
        auto alive = p.owner.lock();
        if (alive) p.fn();
    }
}

void AdSim::startLoad(const std::string& adUnitId, std::weak_ptr<void> owner,
                      std::function<void(bool, const std::string&)> onDone) {
    ++loadsStarted_;
    const bool valid = isAdUnitId(adUnitId);
    // The insert succeeds once per id, so a bad id is logged the first time while its loads go on
    // failing.
    if (!valid && reportedBadIds_.insert(adUnitId).second)
        log::line("Ads: malformed ad unit id \"" + adUnitId + "\"; its loads fail");
    const bool ok = valid && fillOk_;
    const std::string message = valid ? kNoFillMessage : kInvalidUnitMessage;
    // The outcome is fixed now but reported through the queue, so onDone does not run inside
    // startLoad even at zero latency.
    post(std::move(owner), latency_, [onDone = std::move(onDone), ok, message] { onDone(ok, ok ? "" : message); });
}

// Returns false and drops the new ad, without calling its handlers, while another is up.
bool AdSim::showFullScreen(FullScreenAd ad) {
    if (full_.kind != FullScreenKind::None) return false;
    full_ = std::move(ad);
    full_.shownAt = now();
    full_.earned = false;
    Input::setBlocked(true);
    return true;
}

bool AdSim::closeFullScreen() {
    if (full_.kind == FullScreenKind::None) return false;
    // State and input are released before onClose, so the handler can show the next ad at once
    // without it being refused or wiped.
    FullScreenAd ad = std::move(full_);
    full_ = {};
    Input::setBlocked(false);
    if (ad.onClose) ad.onClose();
    return true;
}

bool AdSim::earnReward() {
    const bool rewarded = full_.kind == FullScreenKind::Rewarded || full_.kind == FullScreenKind::SecondRewarded;
    if (!rewarded || full_.earned) return false;
    // Marked before the handler runs, so a nested call cannot pay twice; the handler is copied
    // because it may close the ad.
    full_.earned = true;
    auto fn = full_.onEarn;
    if (fn) fn();
    return true;
}

bool AdSim::clickFullScreen() {
    if (full_.kind == FullScreenKind::None) return false;
    auto fn = full_.onClick;  // copied: the click may close the ad
    if (fn) fn();
    return true;
}

float AdSim::rewardedProgress() const {
    if (full_.kind != FullScreenKind::Rewarded && full_.kind != FullScreenKind::SecondRewarded) return 0.0f;
    double p = (now() - full_.shownAt) / kRewardedVideoSeconds;
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

// Expired entries are swept on each call, so the list does not grow with dead views. Released
// views still held elsewhere stay in it, and liveBanners skips them.
void AdSim::track(const std::shared_ptr<mobileads::BannerView>& v) {
    std::erase_if(banners_, [](const std::weak_ptr<mobileads::BannerView>& w) { return w.expired(); });
    banners_.push_back(v);
}

std::vector<std::shared_ptr<mobileads::BannerView>> AdSim::liveBanners() const {
    std::vector<std::shared_ptr<mobileads::BannerView>> out;
    for (auto& w : banners_)
        if (auto v = w.lock(); v && !v->released()) out.push_back(v);
    return out;
}

void AdSim::startSecondNetwork() {
    if (second_.started) return;
    // Set at once, so a repeated call or the timer cannot start it twice, although didInitialize
    // is raised later from the queue.
    second_.started = true;
    post(token_, 0.0, [] { secondads::events().didInitialize.raise(true); });
}

void AdSim::checkTimers() {
    const double t = now();
    // Starts the second network by itself if nothing else has done so in time.
    if (!second_.started && t - launchedAt_ >= kSecondNetworkStartSeconds) startSecondNetwork();
    const bool rewarded = full_.kind == FullScreenKind::Rewarded || full_.kind == FullScreenKind::SecondRewarded;
    // Earning the reward leaves the ad up; closing it is a separate step.
    if (rewarded && !full_.earned && t - full_.shownAt >= kRewardedVideoSeconds) earnReward();
}

void AdSim::beginFrame() {
    checkTimers();
    deliver();
}

}  // namespace rp::adsim
