/*
 * Turns a graphics preset into the settings the scene is drawn with, and under Auto moves the
 * render scale with measured frame times. One process-wide state holds the preset, the scaler and
 * the last screen height. loadSaved fills it from the preference store or the settings file, and
 * setFirstScale has to come before that to count. From then on frameDrawn feeds each frame's time
 * to the scaler, which judges a window of frames at once, and current reads the result back.
 */
#include "engine/graphics.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"

namespace rp::graphics {

// The match is exact and case-sensitive; the names presetName gives read back as the same preset.
std::optional<Preset> presetFromName(std::string_view name) {
    if (name == "auto") return Preset::Auto;
    if (name == "low") return Preset::Low;
    if (name == "medium") return Preset::Medium;
    if (name == "high") return Preset::High;
    return std::nullopt;
}

const char* presetName(Preset p) {
    switch (p) {
        case Preset::Auto: return "auto";
        case Preset::Low: return "low";
        case Preset::Medium: return "medium";
        case Preset::High: return "high";
    }
    return "auto";
}

Quality qualityOf(Preset p) {
    Quality q;  // High: the full picture
    switch (p) {
        case Preset::High: break;
        case Preset::Auto:
        case Preset::Medium:
            // Auto's 1.0 is a placeholder that current() replaces with the measured scale;
            // Medium's 0.75 draws about 56% of the pixels.
            q.renderScale = p == Preset::Auto ? 1.0f : 0.75f;
            q.reliefDistance = 30.0f;
            q.softShadows = false;
            q.particleBudget = 1500;
            q.antialiasing = "off";
            break;
        case Preset::Low:
            q.renderScale = 0.5f;
            q.reliefDistance = 0.0f;
            q.reflections = false;
            q.shadowMapSize = 512;
            q.softShadows = false;
            q.particleBudget = 500;
            q.antialiasing = "off";
            break;
    }
    return q;
}

// ---- AutoScale -------------------------------------------------------------------------------

const std::vector<float>& AutoScale::steps() {
    // Each step a little under three quarters of the pixels of the one before.
    static const std::vector<float> s{1.0f, 0.85f, 0.72f, 0.6f, 0.5f, 0.42f, 0.35f, 0.3f, 0.25f};
    return s;
}

// 720 rows give 0.5 and 1080 give 0.333; from 1440 rows up it stays at 0.25, and at 360 or fewer
// it is full scale.
float AutoScale::floorFor(int drawableHeight) {
    if (drawableHeight <= 0) return 0.5f;
    return std::clamp(360.0f / static_cast<float>(drawableHeight), 0.25f, 1.0f);
}

// Index of the smallest step not below the scale: 0.333 gives 0.35. The small tolerance lets a
// step match itself despite float rounding.
size_t AutoScale::stepAtLeast(float scale) {
    const auto& s = steps();
    size_t i = 0;
    while (i + 1 < s.size() && s[i + 1] >= scale - 1e-4f) ++i;
    return i;
}

AutoScale::AutoScale(float start, float floor, Tuning tuning) : t_(tuning) {
    floorStep_ = stepAtLeast(floor);
    // A larger index is a smaller scale, so min keeps the start from lying below the floor;
    // floorStep_ must be set first.
    step_ = std::min(stepAtLeast(start), floorStep_);
    times_.reserve(static_cast<size_t>(std::max(t_.window, 1)));
    hold_ = t_.holdAfterLower;
}

void AutoScale::setFloor(float floor) {
    floorStep_ = stepAtLeast(floor);
    if (step_ > floorStep_) step_ = floorStep_;
}

void AutoScale::change(size_t to, double median, const char* why) {
    // Built before step_ moves, since scale() still has to give the old scale here.
    reason_ = fmt::format("frames took {:.1f} ms (median of {}) against {:.1f} ms at the cap: {}; scale {:.2f} -> {:.2f}",
                          median * 1000.0, t_.window, t_.budget * 1000.0, why, scale(), steps()[to]);
    step_ = to;
}

bool AutoScale::frame(double seconds) {
    ++sinceLower_;
    ++sinceRaise_;
    times_.push_back(seconds);
    if (static_cast<int>(times_.size()) < std::max(t_.window, 1)) return false;
    // The median, so that one hitch (a level loading, a page fault) moves nothing.
    auto mid = times_.begin() + static_cast<long>(times_.size() / 2);
    // Only the middle element needs its sorted place; of 30 times this is the 16th smallest.
    std::nth_element(times_.begin(), mid, times_.end());
    const double median = *mid;
    times_.clear();

    if (median > t_.budget * t_.lowerAbove && step_ < floorStep_) {
        // Most of a frame's time goes with its pixels, which go with the square of the scale:
        // straight to the step that should fit, rather than one a window.
        const double want = scale() * std::sqrt(t_.budget * 0.9 / median);
        size_t to = step_ + 1;
        while (to < floorStep_ && steps()[to] > want) ++to;
        // Taken back right after a step up: that step did not fit, so wait longer next time.
        const bool bounced = lastWasRaise_ && sinceRaise_ <= 3 * t_.window;
        // With the defaults, repeated bounces wait 360, 720, 1440, 2880, then 3600 frames; a step
        // down that is no bounce returns to 180.
        hold_ = bounced ? std::min(std::max(hold_ * 2, t_.holdAfterLower), t_.maxHold) : t_.holdAfterLower;
        change(to, median, bounced ? "over the cap again after a step up" : "over the cap");
        sinceLower_ = 0;
        lastWasRaise_ = false;
        return true;
    }
    if (median <= t_.budget * t_.lowerAbove && step_ > 0 && sinceLower_ >= hold_) {
        // Predicts the larger step's time from its pixels: going from 0.72 to 0.85 costs 1.39
        // times as much, so the median must be under about 9.6 ms to stay below 13.3.
        const double up = steps()[step_ - 1] / scale();
        if (median * up * up < t_.budget * t_.raiseBelow) {
            change(step_ - 1, median, "room to spare");
            lastWasRaise_ = true;
            sinceRaise_ = 0;
            return true;
        }
    }
    return false;
}

// ---- the preset in force ---------------------------------------------------------------------

namespace {
struct State {
    Preset preset = Preset::Auto;
    AutoScale autoScale{1.0f, AutoScale::steps().back()};
    int height = 0;
    float firstScale = 1.0f;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

Preset preset() { return state().preset; }

// The scaler is left as it is, so a return to Auto resumes from the step it had reached.
void setPreset(Preset p) {
    state().preset = p;
    PlayerPrefs::SetString(kPresetKey, presetName(p));
    log::line(fmt::format("Graphics: {} preset chosen", presetName(p)));
}

void loadSaved() {
    State& s = state();
    std::string name = PlayerPrefs::GetString(kPresetKey, "");
    const char* from = "the player's choice";
    // A stored name that no preset has counts as no choice, and the settings file decides.
    if (name.empty() || !presetFromName(name)) {
        name = Settings::get("graphics", "");
        from = name.empty() ? "the default" : "the settings file";
        if (name.empty()) name = "auto";
    }
    auto p = presetFromName(name);
    if (!p) {
        log::line("Settings: graphics \"" + name + "\" is not auto, low, medium or high; using auto");
        p = Preset::Auto;
    }
    s.preset = *p;
    const bool kept = PlayerPrefs::HasKey(kAutoScaleKey);
    const float start = PlayerPrefs::GetFloat(kAutoScaleKey, s.firstScale);
    // The screen's floor comes with the first frame drawn.
    s.autoScale = AutoScale(std::isfinite(start) ? start : 1.0f, AutoScale::steps().back());
    // No real screen has zero rows, so the next frame under Auto sets the floor.
    s.height = 0;
    const char* why = kept ? ", the last one used here" : s.firstScale < 1.0f ? ", for the screen's pixel density" : "";
    if (s.preset == Preset::Auto)
        log::line(fmt::format("Graphics: auto ({}), render scale starting at {:.2f}{}", from, s.autoScale.scale(), why));
    else
        log::line(fmt::format("Graphics: {} preset ({}), render scale {:.2f}", presetName(s.preset), from,
                              qualityOf(s.preset).renderScale));
}

Quality current() {
    const State& s = state();
    Quality q = qualityOf(s.preset);
    if (s.preset == Preset::Auto) q.renderScale = s.autoScale.scale();
    return q;
}

void frameDrawn(double seconds, int drawableHeight) {
    State& s = state();
    if (s.preset != Preset::Auto) return;
    // The floor is updated before the frame is judged, so a step down respects the new size. A
    // scale raised by the floor alone is neither logged nor stored.
    if (drawableHeight != s.height) {
        s.height = drawableHeight;
        s.autoScale.setFloor(AutoScale::floorFor(drawableHeight));
    }
    if (!s.autoScale.frame(seconds)) return;
    log::line("Graphics: auto render scale " + fmt::format("{:.2f}", s.autoScale.scale()) + " (" +
              s.autoScale.reason() + ")");
    PlayerPrefs::SetFloat(kAutoScaleKey, s.autoScale.scale());
}

// A ratio of 3 gives 0.667; from 8 up the result stays at 0.25.
float firstScaleFor(double pixelRatio) {
    if (!std::isfinite(pixelRatio) || pixelRatio <= 2.0) return 1.0f;
    return static_cast<float>(std::max(2.0 / pixelRatio, 0.25));
}

// Read only by loadSaved, where a scale already in the store takes precedence.
void setFirstScale(float scale) {
    state().firstScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

// Drops the first scale too, so setFirstScale must be called again; the preference store is
// untouched.
void reset() { state() = State{}; }

}  // namespace rp::graphics
