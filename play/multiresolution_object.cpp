/*
 * Moves a layout made for 800 × 480 to the current screen's aspect by changing only x: Start does
 * scale and position for its own object, MultiScaleX the position of another. Neither records that
 * it ran, so a repeated call shifts an object again from where the last one left it.
 */
#include "play/multiresolution_object.h"

#include "engine/device.h"
#include "engine/log.h"

void MultiresolutionObject::Reflect(rp::ClassBuilder<MultiresolutionObject>& c) {
    c.field("x", &MultiresolutionObject::x)
        .field("y", &MultiresolutionObject::y)
        .method("MultiScaleX", &MultiresolutionObject::MultiScaleXAt);
}
RP_COMPONENT(MultiresolutionObject)

namespace {
// On a 1920 × 1080 screen 100 becomes 100 × 480 / 800 × 1920 / 1080, about 106.7. Callers rule out
// h = 0 first.
float fit(float v, float refW, float refH, int w, int h) {
    return (((v * refH) / refW) * static_cast<float>(w)) / static_cast<float>(h);
}
}  // namespace

void MultiresolutionObject::Start() {
    x = 800.0f;
    y = 480.0f;
    rp::Screen::setOrientation(rp::Orientation::LandscapeLeft);
    int w = rp::Screen::width();
    int h = rp::Screen::height();
    if (w <= 0 || h <= 0) return;  // a minimised window reports no size: leave the layout alone
    rp::Vec3 scale = go().localScale();
    scale.x = fit(scale.x, x, y, w, h);
    go().setLocalScale(scale);
    rp::Vec3 pos = go().localPosition();
    pos.x = fit(pos.x, x, y, w, h);
    go().setLocalPosition(pos);
}

void MultiresolutionObject::MultiScaleX(rp::GameObject& obj) {
    if (rp::Screen::width() <= 0 || rp::Screen::height() <= 0) return;
    rp::Vec3 pos = obj.localPosition();
    pos.x = fit(pos.x, x, y, rp::Screen::width(), rp::Screen::height());
    obj.setLocalPosition(pos);
}

void MultiresolutionObject::MultiScaleXAt(const std::string& path) {
    // One leading '@' is dropped for the lookup, while the log line keeps the path as given.
    std::string p = !path.empty() && path[0] == '@' ? path.substr(1) : path;
    rp::GameObject* obj = rp::Engine::current().findObject(p);
    if (!obj) {
        rp::log::line("MultiresolutionObject.MultiScaleX: no object \"" + path + "\"");
        return;
    }
    MultiScaleX(*obj);
}
