/*
 * Records where the scene put each listed object, then lays them out afresh whenever the screen
 * size differs from the last one handled. Each pass first puts everything back, measures it
 * against the banner, and shifts the header group, what lies under it and the separately listed
 * objects. Distances are kept in reference units and screen rectangles in pixels, so measured
 * values are divided by the canvas scale before they are used as offsets.
 */
#include "menus/banner_clearance.h"

#include <algorithm>

#include "engine/device.h"

void BannerClearance::Reflect(rp::ClassBuilder<BannerClearance>& c) {
    c.field("bannerWidth", &BannerClearance::bannerWidth)
        .field("bannerHeight", &BannerClearance::bannerHeight)
        .field("gap", &BannerClearance::gap)
        .field("header", &BannerClearance::header)
        .field("headerBar", &BannerClearance::headerBar)
        .field("below", &BannerClearance::below)
        .field("belowChildren", &BannerClearance::belowChildren)
        .field("clear", &BannerClearance::clear);
}
RP_COMPONENT(BannerClearance)

namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap: one starting
// at y 100 is clear of a banner ending at 100. An empty first rectangle never overlaps.
bool overlaps(const rp::Rect& a, const rp::Rect& b) {
    return a.w > 0.0f && a.h > 0.0f && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Takes the recorded offsets, not the current ones, so repeated calls do not add up. Positive y is
// down.
void moveTo(const rp::GameObject& o, rp::Vec2 offsetMin, rp::Vec2 offsetMax, float down) {
    if (auto* r = o.GetComponent<rp::RectTransform>()) {
        r->offsetMin = offsetMin + rp::Vec2(0.0f, down);
        r->offsetMax = offsetMax + rp::Vec2(0.0f, down);
    }
}

}  // namespace

// Null entries and objects without a RectTransform are dropped here, so the lists may be shorter
// than the fields they come from. A change to those fields after this point is not picked up.
void BannerClearance::Start() {
    auto remember = [](const std::vector<rp::Ref<rp::GameObject>>& from, std::vector<Place>& to) {
        for (const auto& o : from)
            if (auto* r = o ? o->GetComponent<rp::RectTransform>() : nullptr) to.push_back({o, r->offsetMin, r->offsetMax});
    };
    remember(header, header_);
    remember(headerBar, headerBar_);
    remember(below, below_);
    remember(belowChildren, belowChildren_);
    remember(clear, clear_);
}

void BannerClearance::Update() {
    // Once laid out, only a new screen size changes anything.
    if (rp::Screen::width() != width_ || rp::Screen::height() != height_) layout();
}

rp::Rect BannerClearance::bannerRect() const {
    const float s = rp::ui::canvasScale(), w = static_cast<float>(rp::Screen::width());
    // Below 360 pixels high the SDK's density stays at one pixel a unit.
    const float k = std::max(s, 0.5f);
    // At scale 1 on a screen 1280 wide this is 640 by 100 pixels from x 640. At scale 0.25 the
    // floor of 0.5 makes it 320 by 50.
    return {w - bannerWidth * k, 0.0f, bannerWidth * k, bannerHeight * k};
}

void BannerClearance::layout() {
    // Stored before the early return below, so an empty screen is not laid out again on each
    // frame.
    width_ = rp::Screen::width();
    height_ = rp::Screen::height();
    // Measured at the scene's own places, so a screen that widens again brings them back.
    for (const auto* list : {&header_, &headerBar_, &below_, &belowChildren_, &clear_})
        for (const Place& p : *list)
            if (p.object) moveTo(*p.object, p.offsetMin, p.offsetMax, 0.0f);
    drop_ = 0.0f;
    if (width_ <= 0 || height_ <= 0) return;
    const rp::Rect banner = bannerRect();
    const float scale = rp::ui::canvasScale();
    const float under = (banner.y + banner.h) / scale + gap;  // reference units from the top
    bool covered = false;
    float top = 1e9f, bottom = 0.0f;
    for (const auto* list : {&header_, &headerBar_})
        for (const Place& p : *list) {
            if (!p.object) continue;
            const rp::Rect r = rp::ui::screenRect(*p.object);
            top = std::min(top, r.y / scale);
            bottom = std::max(bottom, (r.y + r.h) / scale);
            covered = covered || (list == &header_ && overlaps(r, banner));
        }
    if (covered) {
        // With the banner's lower edge at 100 and the group's top at 20, the group drops 80. If
        // its bottom was at 90, clearOf is 90 + 80 + 6 = 176, and a container whose highest active
        // child starts at 150 moves down 26.
        drop_ = std::max(0.0f, under - gap - top);
        for (const auto* list : {&header_, &headerBar_})
            for (const Place& p : *list)
                if (p.object) moveTo(*p.object, p.offsetMin, p.offsetMax, drop_);
        const float clearOf = bottom + drop_ + gap;
        auto lower = [&](const Place& p, float from) {
            if (from < clearOf) moveTo(*p.object, p.offsetMin, p.offsetMax, clearOf - from);
        };
        for (const Place& p : below_)
            if (p.object) moveTo(*p.object, p.offsetMin, p.offsetMax, drop_);
        for (const Place& p : belowChildren_) {
            if (!p.object) continue;
            float from = 1e9f;
            for (const auto& c : p.object->children())
                if (c->activeSelf()) from = std::min(from, rp::ui::screenRect(*c).y / scale);
            // With no active child, from keeps its start value and the container stays at the
            // scene's place.
            if (from < 1e9f) lower(p, from);
        }
    }
    // Tested whether or not the header moved. An object at y 30 with under at 106 moves 76 and
    // lands at 106.
    for (const Place& p : clear_) {
        if (!p.object) continue;
        const rp::Rect r = rp::ui::screenRect(*p.object);
        if (overlaps(r, banner)) moveTo(*p.object, p.offsetMin, p.offsetMax, under - r.y / scale);
    }
}
