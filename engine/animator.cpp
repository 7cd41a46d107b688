#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace rp {

void Animator::Reflect(ClassBuilder<Animator>& c) {
    c.field("style", &Animator::style)
        .field("entryTime", &Animator::entryTime)
        .field("exitTime", &Animator::exitTime);
}
RP_COMPONENT(Animator)

void Animator::Awake() {
    if (style != "pop" && style != "slide" && style != "fade") {
        log::line("Animator on " + go().path() + ": unknown style \"" + style + "\", using \"pop\"");
        style = "pop";
    }
    if (exitTime > kMaxExitTime) {
        log::line("Animator on " + go().path() + ": exitTime " + std::to_string(exitTime) + " is over 1 second, using 1");
        exitTime = kMaxExitTime;
    }
    entryTime = std::max(0.0f, entryTime);
    exitTime = std::max(0.0f, exitTime);
}

void Animator::SetBool(const std::string& name, bool value) {
    bool was = GetBool(name);
    params_[name] = value;
    if (name == "exit" && value != was) {
        // Leave (or come back) from wherever the tween stands, without a jump.
        t_ = 0.0f;
        from_ = amount_;
    }
}

bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

bool Animator::exiting() const { return GetBool("exit"); }

float Animator::fade() const { return std::clamp(amount_, 0.0f, 1.0f); }

void Animator::OnEnable() {
    // Shown anew: back to the entry state, whatever the last showing left behind.
    params_.clear();
    t_ = 0.0f;
    from_ = 0.0f;
    amount_ = 0.0f;
    if (!haveBase_) {
        baseScale_ = go().localScale();
        basePos_ = go().localPosition();
        haveBase_ = true;
    }
    // Applied now, not at the next Update: a dialog shown late in a frame must not draw
    // once with the placement its last leaving animation left.
    apply();
}

void Animator::Update() {
    bool out = exiting();
    float duration = out ? exitTime : entryTime;
    t_ = duration <= 0.0f ? 1.0f : std::min(1.0f, t_ + Time::unscaledDeltaTime() / duration);
    float to = out ? 0.0f : 1.0f;
    // Entry eases out (fast, then settling); leaving eases in (a slow start, then away).
    float e = out ? t_ * t_ : 1.0f - (1.0f - t_) * (1.0f - t_);
    amount_ = from_ + (to - from_) * e;
    apply();
}

void Animator::apply() {
    float k = std::clamp(amount_, 0.0f, 1.0f);
    if (style == "pop") {
        // A back-out curve on entry gives the small overshoot of a popping dialog.
        float s = k;
        if (!exiting()) {
            const float c1 = 1.70158f, c3 = c1 + 1.0f;
            float u = k - 1.0f;
            s = 1.0f + c3 * u * u * u + c1 * u * u;
        }
        go().setLocalScale(baseScale_ * (0.6f + 0.4f * s));
    } else if (style == "slide") {
        go().setLocalPosition(basePos_ - Vec3(0.0f, (1.0f - k) * 200.0f, 0.0f));
    }
}

}  // namespace rp
