/*
 * Plays a dialog's entry and exit as one 0-to-1 tween, run backwards for the exit. OnEnable resets
 * it, SetBool restarts it when "exit" turns true, and Update turns progress into scale or
 * position, plus alpha where a CanvasGroup exists.
 */
#include "platform/animator.h"

#include <algorithm>

#include "platform/ui.h"

namespace rp {

void Animator::Reflect(ClassBuilder<Animator>& c) {
    c.field("style", &Animator::style).field("entryTime", &Animator::entryTime).field("exitTime", &Animator::exitTime);
}
RP_COMPONENT(Animator)

void Animator::SetBool(const std::string& name, bool value) {
    bool was = GetBool(name);
    params_[name] = value;
    if (name == "exit" && value && !was) t_ = 0.0f;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

bool Animator::exiting() const { return GetBool("exit"); }

void Animator::OnEnable() {
    // Shown anew: back to the entry state, whatever the last showing left behind.
    params_.clear();
    t_ = 0.0f;
    // Captured once, because a later showing may find the object still displaced by its last exit
    // tween.
    if (!haveBase_) {
        baseScale_ = go().localScale();
        basePos_ = go().localPosition();
        haveBase_ = true;
    }
}

void Animator::Update() {
    float duration = exiting() ? exitTime : entryTime;
    // Unscaled: dialogs animate while the game is frozen under them.
    t_ = duration <= 0.0f ? 1.0f : std::min(1.0f, t_ + Time::unscaledDeltaTime() / duration);
    float k = exiting() ? 1.0f - t_ : t_;
    // Ease-out: k of 0.5 gives 0.75, so "pop" stands at 0.9 of base scale and "slide" 50 units
    // off.
    float ease = 1.0f - (1.0f - k) * (1.0f - k);
    if (style == "pop") {
        go().setLocalScale(baseScale_ * (0.6f + 0.4f * ease));
    } else if (style == "slide") {
        go().setLocalPosition(basePos_ + Vec3(0.0f, (1.0f - ease) * 200.0f, 0.0f));
    }
    if (auto* g = go().GetComponent<CanvasGroup>()) g->alpha = ease;
}

}  // namespace rp
