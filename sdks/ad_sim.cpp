/*
 * Simulates an ad network inside the game: loads finish after a set latency, full-screen ads and
 * ad pages cover the screen, and clicks go to whatever lies on top. Load results travel as timed
 * events through one queue, filled by `post` and emptied by `deliver`, so a caller hears back from
 * `beginFrame` and not from inside its own request. An ad (`full_`) and a page (`page_`) are held
 * separately and may be up together, the page being dealt with first; showing or closing either
 * one refreshes the input block. Hit testing and the named target points share the same rectangle
 * functions, so both agree on where things are.
 */
#include "sdks/ad_sim.h"


#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace rp::adsim {
namespace {
// The most recently constructed simulator; a destructor clears it only if it still points to that
// object, so a newer one stays current.
AdSim* gCurrent = nullptr;

// A function-local static is built on first use, so the callback can be set before any simulator
// exists.
std::function<void()>& secondNetworkStarted() {
    static std::function<void()> fn;
    return fn;
}

// The length test comes first because the iterators below would otherwise run past the end of a
// short string.
bool digits(const std::string& s, size_t from, size_t n) {
    if (s.size() < from + n) return false;
    return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// prefix, 16-digit publisher, separator, 10-digit number.
bool idShape(const std::string& id, char sep) {
    const size_t p = kIdPrefix.size();
    // The exact length is checked before anything is indexed, which keeps `id[p + 16]` in range
    // and rules out trailing characters.
    return id.size() == p + 16 + 1 + 10 && id.compare(0, p, kIdPrefix) == 0 && digits(id, p, 16) &&
           id[p + 16] == sep && digits(id, p + 17, 10);
}
}  // namespace

void setSecondNetworkStarted(std::function<void()> fn) { secondNetworkStarted() = std::move(fn); }

bool isRewarded(FullScreenKind k) { return k == FullScreenKind::Rewarded || k == FullScreenKind::SecondRewarded; }

bool isAdUnitId(const std::string& id) { return idShape(id, '/'); }
bool isAppId(const std::string& id) { return idShape(id, '~'); }
// Exactly 32 hexadecimal digits with capital letters; a lower-case "a" to "f" is refused.
bool isTestDeviceId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'A' && c <= 'F');
           });
}

float densityFor(int screenW, int screenH) {
    (void)screenW;
    // Pixels per unit, from the height alone: 1080 gives 3, 720 gives 2, and anything below 360 is
    // held at 1.
    float d = static_cast<float>(screenH) / 360.0f;
    return d < 1.0f ? 1.0f : d;
}

// Pixel rectangle with y growing downwards. A 320 by 50 banner at Bottom on a 1920 by 1080 screen
// has density 3, so it is 960 by 150 at x 480, y 930.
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
        w = static_cast<float>(size.width) * d;
        h = static_cast<float>(size.height) * d;
    }
    using P = mobileads::AdPosition;
    // Starts centred across and at the top; each case below changes only the coordinate that
    // differs.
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

PixelRect closeButtonRect(int screenW, int screenH) {
    (void)screenH;
    // Fixed pixels, not scaled by density: 64 in from the right less a width of 52 leaves a 12
    // pixel margin.
    return {static_cast<float>(screenW) - 64.0f, 56.0f, 52.0f, 52.0f};
}

PixelRect adAreaRect(int screenW, int screenH) {
    const float W = static_cast<float>(screenW), H = static_cast<float>(screenH);
    return {W * 0.3f, H * 0.35f, W * 0.4f, H * 0.2f};
}

AdSim::AdSim(Clock clock) : clock_(std::move(clock)) {
    // Without a clock the engine's unscaled time is used. With no engine either, time stays at 0,
    // so an event posted with a positive delay does not come due.
    if (!clock_)
        clock_ = [] {
            Engine* e = Engine::tryCurrent();
            return e ? e->unscaledTime() : 0.0;
        };
    const std::string fill = Settings::get("ads.fill", "ok");
    if (fill == "fail") {
        fillOk_ = false;
    } else if (fill != "ok") {
        log::line("ads.fill: \"" + log::excerpt(fill) + "\" is neither ok nor fail; using ok");
    }
    const std::string lat = Settings::get("ads.latency", "0.5");
    char* end = nullptr;
    double v = std::strtod(lat.c_str(), &end);
    // Refuses text with no number, text after the number, negatives and values above 3600. Writing
    // `!(v >= 0.0)` also catches NaN, which a plain `v < 0.0` would let through.
    if (end == lat.c_str() || *end != '\0' || !(v >= 0.0) || v > 3600.0) {
        log::line("ads.latency: \"" + log::excerpt(lat) + "\" is not a number of seconds; using 0.5");
    } else {
        latency_ = v;
    }
    // Needs `clock_` to be settled above; the second network's start delay is counted from here.
    launchedAt_ = now();
    gCurrent = this;
    ui::addPointerLayer(this);
}

AdSim::~AdSim() {
    ui::removePointerLayer(this);
    if (gCurrent == this) gCurrent = nullptr;
    // Input would stay blocked after the simulator is gone if it were destroyed while something
    // covers the screen.
    if (covering()) Input::setBlocked(false);
}

void AdSim::updateBlock() { Input::setBlocked(covering()); }

AdSim* AdSim::current() { return gCurrent; }

double AdSim::now() const { return clock_(); }

// The owner is held weakly: if it is gone when the event comes due, the event is dropped without a
// call. `seq` records posting order and breaks ties between equal due times.
void AdSim::post(std::weak_ptr<void> owner, double delay, std::function<void()> fn) {
    queue_.push_back({now() + delay, nextSeq_++, std::move(owner), std::move(fn)});
}

void AdSim::deliver() {
    // Only what was queued before this delivery began: an event raised by a handler waits for
    // the next frame, so a zero-latency retry loop cannot spin inside one frame.
    const long limit = nextSeq_;
    const double t = now();
    for (;;) {
        // The search starts afresh on every pass because a handler may post, and growing the queue
        // can invalidate iterators. It picks the earliest due time, then the lowest `seq`.
        auto best = queue_.end();
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (it->seq >= limit || it->due > t) continue;
            if (best == queue_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == queue_.end()) break;
        // Taken out of the queue before the call, so a handler that posts cannot disturb the event
        // being run.
        Pending p = std::move(*best);
        queue_.erase(best);
        // Held for the call: a handler may drop the object whose event this is.
        auto alive = p.owner.lock();
        if (alive) p.fn();
    }
}

// The outcome is fixed now but reported after the latency, for malformed ids too. `onDone` must be
// callable, as it is invoked without a check.
void AdSim::startLoad(const std::string& adUnitId, std::weak_ptr<void> owner,
                      std::function<void(bool, const std::string&)> onDone) {
    ++loadsStarted_;
    const bool valid = isAdUnitId(adUnitId);
    // `insert` reports true only for a new id, so a retry loop on a bad one logs a single line.
    if (!valid && reportedBadIds_.insert(adUnitId).second)
        log::line("Ads: malformed ad unit id \"" + log::excerpt(adUnitId) + "\"; its loads fail");
    const bool ok = valid && fillOk_;
    const std::string message = valid ? kNoFillMessage : kInvalidUnitMessage;
    post(std::move(owner), latency_, [onDone = std::move(onDone), ok, message] { onDone(ok, ok ? "" : message); });
}

bool AdSim::showFullScreen(FullScreenAd ad) {
    if (full_.kind != FullScreenKind::None) return false;
    full_ = std::move(ad);
    // The show time and the reward state are set here, whatever the caller passed in; the reward
    // timer runs from this moment.
    full_.shownAt = now();
    full_.earned = false;
    updateBlock();
    return true;
}

bool AdSim::closeFullScreen() {
    if (full_.kind == FullScreenKind::None) return false;
    // The ad is moved out and the slot cleared before `onClose` runs, so the handler can show the
    // next ad at once.
    FullScreenAd ad = std::move(full_);
    full_ = {};
    updateBlock();
    if (ad.onClose) ad.onClose();
    return true;
}

bool AdSim::earnReward() {
    const bool rewarded = isRewarded(full_.kind);
    if (!rewarded || full_.earned) return false;
    // Marked before the callback, so a nested call returns false and the reward is paid once per
    // showing. The callback is copied because it may close the ad that holds it.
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

// A rewarded ad can be closed only once its reward is earned; other kinds can be closed straight
// away.
bool AdSim::fullScreenClosable() const {
    const bool rewarded = isRewarded(full_.kind);
    return full_.kind != FullScreenKind::None && (!rewarded || full_.earned);
}

bool AdSim::showAdPage(AdPage page) {
    if (page_) return false;
    page_ = std::move(page);
    updateBlock();
    return true;
}

const std::string& AdSim::adPageFrom() const {
    // Gives the returned reference something lasting to refer to when no page is up.
    static const std::string none;
    return page_ ? page_->from : none;
}

bool AdSim::closeAdPage() {
    if (!page_) return false;
    // Same order as for the ad: state cleared and block refreshed first, so `onClose` may open
    // another page.
    AdPage page = std::move(*page_);
    page_.reset();
    updateBlock();
    if (page.onClose) page.onClose();
    return true;
}

// ---- the pointer ------------------------------------------------------------------------------

AdSim::Spot AdSim::spotAt(Vec2 px) const {
    const int w = Screen::width(), h = Screen::height();
    if (covering()) {
        // While the button is not yet available its area counts as plain cover, so a tap there
        // does nothing. Banners are not considered at all under a cover.
        if (closeButtonRect(w, h).contains(px.x, px.y) && (page_ || fullScreenClosable())) return {Spot::Close, {}};
        if (!page_ && fullScreenClickable() && adAreaRect(w, h).contains(px.x, px.y)) return {Spot::AdArea, {}};
        return {Spot::Cover, {}};
    }
    // Drawn in this order, so the last one that holds the point is on top.
    Spot top;
    for (auto& v : liveBanners()) {
        if (!v->visible() || !bannerRect(v->size(), v->position(), w, h).contains(px.x, px.y)) continue;
        top = {v->size() == mobileads::AdSize::MediumRectangle() ? Spot::Rectangle : Spot::Banner, v};
    }
    return top;
}

std::string AdSim::describe(const Spot& s) const {
    switch (s.kind) {
        case Spot::None: return {};
        case Spot::Banner: return "the test banner";
        case Spot::Rectangle: return "the test rectangle";
        case Spot::AdArea:
        case Spot::Close:
        case Spot::Cover: return page_ ? "the simulated ad page" : "the full-screen ad";
    }
    return {};
}

std::string AdSim::at(Vec2 px) { return describe(spotAt(px)); }

void AdSim::click(Vec2 from, Vec2 to) {
    // A tap is a press and a release on the same thing.
    const Spot s = spotAt(from);
    if (!(spotAt(to) == s)) return;
    switch (s.kind) {
        case Spot::Banner:
        case Spot::Rectangle: s.view->simulateClick(); break;
        case Spot::AdArea: clickFullScreen(); break;
        case Spot::Close:
            // With a page over an ad, the first tap closes the page and leaves the ad showing.
            if (page_)
                closeAdPage();
            else
                closeFullScreen();
            break;
        case Spot::None:
        case Spot::Cover: break;
    }
}

// Finds a point for a named target that a click would really reach. On failure the result is empty
// and `why`, if given, receives the reason.
std::optional<Vec2> AdSim::targetPoint(const std::string& word, std::string* why) {
    auto fail = [why](std::string m) -> std::optional<Vec2> {
        if (why) *why = std::move(m);
        return std::nullopt;
    };
    auto centre = [](const PixelRect& r) { return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f); };
    const int w = Screen::width(), h = Screen::height();
    const std::string cover = page_ ? "the simulated ad page" : "the full-screen ad";
    if (word == "ad:banner" || word == "ad:rectangle") {
        const bool rectangle = word == "ad:rectangle";
        const std::string what = rectangle ? "a medium rectangle" : "a banner";
        std::shared_ptr<TrackedBanner> found;
        // No break here: the last match is kept, which is the one on top among its kind.
        for (auto& v : liveBanners())
            if (v->visible() && (v->size() == mobileads::AdSize::MediumRectangle()) == rectangle) found = v;
        if (!found) return fail("expected " + what + " on screen, found none");
        if (covering()) return fail("expected " + what + " on screen, found it covered by " + cover);
        const Vec2 c = centre(bannerRect(found->size(), found->position(), w, h));
        // Another banner may overlap the centre, so the point is put through the same hit test a
        // click uses.
        const Spot s = spotAt(c);
        if (s.view != found) return fail("expected " + what + " on top, found it covered by " + describe(s));
        return c;
    }
    if (word == "ad:full-screen") {
        if (full_.kind == FullScreenKind::None) return fail("expected a full-screen ad showing, found none");
        if (page_) return fail("expected the full-screen ad on top, found it covered by the simulated ad page");
        if (!fullScreenClickable()) return fail("expected a full-screen ad with an ad area, found one without");
        return centre(adAreaRect(w, h));
    }
    if (word == "ad:close") {
        if (!covering()) return fail("expected a full-screen ad or ad page showing, found none");
        if (!page_ && !fullScreenClosable())
            return fail("expected a close button, found none yet (the video has not paid its reward)");
        return centre(closeButtonRect(w, h));
    }
    return fail("expected ad:banner, ad:rectangle, ad:full-screen or ad:close, found " + word);
}

float AdSim::rewardedProgress() const {
    if (!isRewarded(full_.kind)) return 0.0f;
    // Share of the video played, held between 0 and 1 once the running time is past.
    double p = (now() - full_.shownAt) / kRewardedVideoSeconds;
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

void AdSim::track(const std::shared_ptr<TrackedBanner>& v) {
    // Dead entries are pruned when a banner is added. Insertion order is kept, and hit testing
    // relies on it.
    std::erase_if(banners_, [](const std::weak_ptr<TrackedBanner>& w) { return w.expired(); });
    banners_.push_back(v);
}

// Returns owning pointers, so a banner stays alive while a caller works on it, even if its owner
// lets go.
std::vector<std::shared_ptr<TrackedBanner>> AdSim::liveBanners() const {
    std::vector<std::shared_ptr<TrackedBanner>> out;
    for (auto& w : banners_)
        if (auto v = w.lock(); v && !v->released()) out.push_back(v);
    return out;
}

void AdSim::startSecondNetwork() {
    if (second_.started) return;
    // Set at once, so repeated calls queue one event only. The callback is looked up at delivery,
    // so one installed in between is still used.
    second_.started = true;
    post(token_, 0.0, [] {
        if (secondNetworkStarted()) secondNetworkStarted()();
    });
}

void AdSim::checkTimers() {
    const double t = now();
    if (!second_.started && t - launchedAt_ >= kSecondNetworkStartSeconds) startSecondNetwork();
    const bool rewarded = isRewarded(full_.kind);
    if (rewarded && !full_.earned && t - full_.shownAt >= kRewardedVideoSeconds) earnReward();
}

void AdSim::beginFrame() {
    // Timers go first, so a second-network start they queue with no delay is delivered in this
    // same frame.
    checkTimers();
    deliver();
}

// Escape closes one layer per press, the page before the ad. On a rewarded ad still unpaid it
// returns early and the key is not marked as used.
void AdSim::afterInput() {
    if (!covering() || !Input::pressedThrough("Escape")) return;
    if (page_)
        closeAdPage();
    else if (fullScreenClosable())
        closeFullScreen();
    else
        return;
    // Taken: the screen that comes back must not go back a step on the same press.
    Input::useKey("Escape");
}

}  // namespace rp::adsim
