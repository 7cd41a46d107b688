#pragma once
// The ad simulation: the one engine module behind both simulated ad SDKs. It keeps time
// (unscaled, so a frozen game still loads ads), decides each load's outcome and latency,
// queues every SDK event and delivers it on a later frame, holds the full-screen ad that
// covers the game, and draws banners, rectangles and full-screen ads.
//
// The pointer reaches the ads as it would on a phone (the sim is a pointer layer of the UI
// module): a tap on a banner or rectangle opens the advertiser's page, simulated, which
// covers the screen until its close button is pressed; a tap on an interstitial's ad area
// leaves the application for that page too. The game goes on running underneath, its input
// withheld, as under any full-screen ad.
//
// Behaviour knobs: `ads.fill` ("ok" or "fail") and `ads.latency` (seconds) from the settings
// at construction; fill and latency can change at any time (the automation's `ads` command).
//
// Identifiers of this SDK: "rp-sim-pub-" + 16 digits + '~' (application) or '/' (ad unit) +
// 10 digits, 38 characters. A malformed ad unit is logged once and every load of it fails.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sdks/ad_formats.h"
#include "engine/engine.h"
#include "engine/pointer_layer.h"

namespace rp::adsim {

inline const std::string kIdPrefix = "rp-sim-pub-";
bool isAdUnitId(const std::string& id);
bool isAppId(const std::string& id);
bool isTestDeviceId(const std::string& id);

// Failure messages the simulated loads report.
inline const std::string kNoFillMessage = "No fill from ad server.";
inline const std::string kInvalidUnitMessage = "Invalid ad unit id.";

inline constexpr double kRewardedVideoSeconds = 5.0;
inline constexpr double kRewardAmount = 10.0;
inline const std::string kRewardType = "coins";
inline constexpr double kSecondNetworkStartSeconds = 2.0;

// Screen rectangles in pixels, origin top left.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
// Pixels per density-independent unit for a screen: a landscape phone is about 360 units tall.
float densityFor(int screenW, int screenH);
// Where a banner of `size` at `pos` stands on a screen of the given pixel size.
PixelRect bannerRect(mobileads::AdSize size, mobileads::AdPosition pos, int screenW, int screenH);
// The close button of a full-screen ad or of the ad page, and the part of a full-screen ad
// that a tap opens.
PixelRect closeButtonRect(int screenW, int screenH);
PixelRect adAreaRect(int screenW, int screenH);

// A banner view as the sim tracks it, to draw it and to hit it (the SDK's BannerView).
class TrackedBanner {
public:
    virtual ~TrackedBanner() = default;
    virtual mobileads::AdSize size() const = 0;
    virtual mobileads::AdPosition position() const = 0;
    virtual bool visible() const = 0;
    virtual bool released() const = 0;
    // The player tapped it.
    virtual void simulateClick() = 0;
};

// What the second network's SDK does when the sim has it start (second_network.cpp sets it:
// its start-up event).
void setSecondNetworkStarted(std::function<void()> fn);

enum class FullScreenKind { None, Interstitial, Rewarded, SecondInterstitial, SecondRewarded };
bool isRewarded(FullScreenKind k);

class AdSim : public EngineModule, public ui::PointerLayer {
public:
    using Clock = std::function<double()>;
    // The default clock is the engine's unscaled time.
    explicit AdSim(Clock clock = {});
    ~AdSim() override;
    AdSim(const AdSim&) = delete;
    AdSim& operator=(const AdSim&) = delete;
    static AdSim* current();

    double now() const;
    // Owner for events that belong to the SDK itself (start-up report, second network).
    std::weak_ptr<void> token() const { return token_; }
    void setFill(bool ok) { fillOk_ = ok; }
    bool fillOk() const { return fillOk_; }
    void setLatency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
    double latency() const { return latency_; }

    // ---- event delivery
    // Runs `fn` on a later delivery, `delay` seconds from now, unless `owner` is gone by then.
    void post(std::weak_ptr<void> owner, double delay, std::function<void()> fn);
    // Delivers what is due; the module calls it at the start of every frame.
    void deliver();
    size_t pendingEvents() const { return queue_.size(); }

    // ---- loads: decides the outcome now, reports it after the latency.
    // `onDone(ok, message)` runs on delivery while `owner` lives.
    void startLoad(const std::string& adUnitId, std::weak_ptr<void> owner,
                   std::function<void(bool ok, const std::string& message)> onDone);
    int loadsStarted() const { return loadsStarted_; }

    // ---- the full-screen ad covering the game
    struct FullScreenAd {
        FullScreenKind kind = FullScreenKind::None;
        std::weak_ptr<void> owner;
        std::function<void()> onClose;  // the player closed it
        std::function<void()> onEarn;   // rewarded kinds: the video ran its course
        std::function<void()> onClick;  // the player tapped the ad
        double shownAt = 0;
        bool earned = false;
    };
    // False when another full-screen ad already covers the screen.
    bool showFullScreen(FullScreenAd ad);
    FullScreenKind fullScreen() const { return full_.kind; }
    bool closeFullScreen();   // false if none shows
    bool earnReward();        // false unless a rewarded video shows that has not paid yet
    bool clickFullScreen();   // false if none shows
    float rewardedProgress() const;
    bool rewardEarned() const { return full_.earned; }
    // Its close button is up (a rewarded video's only once it has paid).
    bool fullScreenClosable() const;
    // It has an ad area that a tap opens.
    bool fullScreenClickable() const { return full_.kind != FullScreenKind::None && bool(full_.onClick); }

    // ---- the advertiser's page that a tapped ad opens, simulated: over everything, a
    // full-screen ad included, until it is closed.
    struct AdPage {
        std::string from;  // what was tapped, for the page's text ("banner", "interstitial")
        std::function<void()> onClose;
    };
    // False when a page already shows.
    bool showAdPage(AdPage page);
    bool adPageShown() const { return page_.has_value(); }
    const std::string& adPageFrom() const;
    bool closeAdPage();  // false if none shows
    // A page or a full-screen ad covers the game.
    bool covering() const { return page_.has_value() || full_.kind != FullScreenKind::None; }

    // ---- banners: the views that have been created, for drawing and checks
    void track(const std::shared_ptr<TrackedBanner>& v);
    std::vector<std::shared_ptr<TrackedBanner>> liveBanners() const;

    // ---- primary SDK start-up state
    bool pauseOnBackground = false;
    mobileads::RequestConfiguration requestConfiguration;
    int initializeCalls = 0;
    mobileads::NativeAdContent nativeContent;

    // ---- second network state
    struct Second {
        bool started = false;
        bool autoCache = false;
        std::vector<int> consents;
        std::set<std::string> cachedInterstitials;
        std::set<std::string> cachedRewarded;
        std::set<std::string> fetchingInterstitials;
        std::set<std::string> fetchingRewarded;
    };
    Second& second() { return second_; }
    // The second network's SDK finishes starting now (it otherwise starts by itself).
    void startSecondNetwork();

    // ---- EngineModule
    void beginFrame() override;
    // The back key (Escape, the pad's B) closes what covers the screen, as its close button
    // would: a player without a pointer is never stuck behind an ad.
    void afterInput() override;
    void guiEnd() override;

    // ---- ui::PointerLayer, in screen pixels; TARGET words `ad:banner`, `ad:rectangle`,
    // `ad:full-screen` (its ad area) and `ad:close` (the close button on top)
    std::string at(Vec2 px) override;
    void click(Vec2 from, Vec2 to) override;
    std::string targetPrefix() const override { return "ad:"; }
    std::optional<Vec2> targetPoint(const std::string& word, std::string* why) override;

private:
    struct Pending {
        double due;
        long seq;
        std::weak_ptr<void> owner;
        std::function<void()> fn;
    };
    void checkTimers();
    void updateBlock();
    // What the pointer finds at a point.
    struct Spot {
        enum Kind { None, Banner, Rectangle, AdArea, Close, Cover } kind = None;
        std::shared_ptr<TrackedBanner> view;  // Banner and Rectangle
        bool operator==(const Spot&) const = default;
    };
    Spot spotAt(Vec2 px) const;
    std::string describe(const Spot& s) const;
    Clock clock_;
    std::shared_ptr<char> token_ = std::make_shared<char>(0);
    double launchedAt_ = 0;
    bool fillOk_ = true;
    double latency_ = 0.5;
    long nextSeq_ = 0;
    std::vector<Pending> queue_;
    int loadsStarted_ = 0;
    std::set<std::string> reportedBadIds_;
    FullScreenAd full_;
    std::optional<AdPage> page_;
    std::vector<std::weak_ptr<TrackedBanner>> banners_;
    Second second_;
};

}  // namespace rp::adsim
