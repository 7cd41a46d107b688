#include "play/multires.h"

#include "engine/device.h"

void Multires::Reflect(rp::ClassBuilder<Multires>&) {}
RP_COMPONENT(Multires)

void Multires::Start() {
    x = 800.0f;
    y = 480.0f;
    // Read before the orientation request: a device still in portrait reports that size.
    int w = rp::Screen::width();
    int h = rp::Screen::height();
    rp::Screen::setOrientation(rp::Orientation::LandscapeLeft);
    if (w <= 0 || h <= 0) return;  // a minimised window reports no size: leave the layout alone
    // Evaluated in this order, in floats, so the reference screen gives 1.0000001, not 1.
    rp::Vec3 scale = go().localScale();
    scale.x = (((scale.x * y) / x) * static_cast<float>(w)) / static_cast<float>(h);
    go().setLocalScale(scale);
    rp::Vec3 pos = go().localPosition();
    pos.x = (((pos.x * y) / x) * static_cast<float>(w)) / static_cast<float>(h);
    go().setLocalPosition(pos);
}
