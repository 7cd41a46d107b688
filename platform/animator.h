#pragma once
// Animation controllers with boolean parameters. A dialog's controller plays its entry
// animation whenever its object is shown, and its leaving animation (at most 1 second) when
// the "exit" parameter turns true. Showing the object again starts from the entry state.
#include <map>
#include <string>

#include "platform/engine.h"

namespace rp {

class Animator : public Component {
public:
    static void Reflect(ClassBuilder<Animator>& c);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    // Tuning from the scene: the tween kind ("pop": scale, "slide": position, "fade": alpha).
    std::string style = "pop";
    float entryTime = 0.25f;
    float exitTime = 0.4f;

    void OnEnable() override;
    void Update() override;
    // The tween's current values, applied to the object (scale) or its CanvasGroup (alpha).
    float progress() const { return t_; }
    bool exiting() const;

private:
    std::map<std::string, bool> params_;
    float t_ = 0.0f;      // 0..1 through the current tween
    Vec3 baseScale_{1.0f};
    Vec3 basePos_{0.0f};
    bool haveBase_ = false;
};

}  // namespace rp
