#include "play/scroll_rect_snap.h"

#include <algorithm>

void ScrollRectSnap::Reflect(rp::ClassBuilder<ScrollRectSnap>& c) {
    c.field("btn", &ScrollRectSnap::btn)
        .field("center", &ScrollRectSnap::center)
        .field("width", &ScrollRectSnap::width)
        .field("Height", &ScrollRectSnap::Height)
        .field("speed", &ScrollRectSnap::speed)
        .method("scaleUp", &ScrollRectSnap::scaleUp);
}
RP_COMPONENT(ScrollRectSnap)

namespace {
void setFlatScale(rp::GameObject& obj, rp::Vec2 s) { obj.setLocalScale(rp::Vec3(s.x, s.y, 0.0f)); }
}  // namespace

void ScrollRectSnap::Start() { distance.assign(btn.size(), 0.0f); }

void ScrollRectSnap::FixedUpdate() {
    if (!center) return;
    // The row may have been given buttons after the first frame.
    if (distance.size() != btn.size()) distance.resize(btn.size(), 0.0f);
    float s = rp::Time::deltaTime();
    float grow = std::clamp(s * speed, 0.0f, 1.0f);
    for (size_t i = 0; i < btn.size(); ++i) {
        if (!btn[i]) continue;
        rp::GameObject& b = btn[i]->go();
        oldSize = rp::Vec2(b.localScale());
        userSize = rp::Vec2(width, Height);
        float d = center->position().x - b.position().x;
        distance[i] = d;
        if (d >= -0.5f && d < 1.5f) {
            setFlatScale(b, oldSize + (userSize - oldSize) * grow);
        } else if ((d > -2.5f && d < -0.5f) || (d > 1.5f && d < 2.5f)) {
            userSize = rp::Vec2(width - 0.5f, Height - 0.5f);
            setFlatScale(b, oldSize + (userSize - oldSize) * grow);
        } else {
            // From the full size every step, not from the current one: a fixed step gives a fixed size.
            rp::Vec2 full(width, Height);
            setFlatScale(b, full + (rp::Vec2(-1.0f) - full) * std::clamp(s * 15.0f, 0.0f, 1.0f));
        }
    }
}

void ScrollRectSnap::scaleUp(int index) {
    int count = static_cast<int>(btn.size());
    if (count <= 2 || index < 0 || index >= count || !btn[index]) return;
    // Only the last pass of the original loop counts: k = count − 1.
    float s = static_cast<float>((count - 1) / 3) * rp::Time::deltaTime() * 2.0f;
    setFlatScale(btn[index]->go(), rp::Vec2(s, s));
}
