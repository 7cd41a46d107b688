#pragma once
// Animation controllers with boolean parameters. A dialog's controller plays its entry
// animation whenever its object is shown, and its leaving animation (at most 1 second) when
// the "exit" parameter turns true. Showing the object again starts from the entry state.
//
// The tween moves one amount between 0 (gone) and 1 (in place): "pop" scales the object
// from 0.6 with a small overshoot, "slide" brings it up from 200 reference units below,
// "fade" only fades; all three fade the subtree (the canvas layout multiplies fade() in).
// Tweens run on unscaled time: dialogs animate over a frozen game.
#include <map>
#include <string>

#include "engine/engine.h"

namespace rp {

class Animator : public Component {
public:
    static void Reflect(ClassBuilder<Animator>& c);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    // Tuning from the scene: the tween kind ("pop": scale, "slide": position, "fade": alpha).
    std::string style = "pop";
    float entryTime = 0.25f;
    float exitTime = 0.4f;  // held to at most 1 second: callers hide the dialog 1 s after "exit"
    static constexpr float kMaxExitTime = 1.0f;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // 0..1 through the current tween (entry, or leaving once "exit" is set).
    float progress() const { return t_; }
    bool exiting() const;
    // Where the tween stands: 0 gone, 1 fully shown.
    float amount() const { return amount_; }
    // The alpha the tween gives the object's subtree.
    float fade() const;
    // The current tween has reached its end.
    bool finished() const { return t_ >= 1.0f; }

private:
    void apply();
    std::map<std::string, bool> params_;
    float t_ = 0.0f;       // 0..1 through the current tween
    float amount_ = 0.0f;  // 0 gone .. 1 in place
    float from_ = 0.0f;    // amount at the start of the current tween
    Vec3 baseScale_{1.0f};
    Vec3 basePos_{0.0f};
    bool haveBase_ = false;
};

}  // namespace rp
