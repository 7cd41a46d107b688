#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Keeps a menu screen's header clear of the banner in the top right corner. On a wide screen
// the title stands beside the banner; where the screen is too narrow for that (4:3, 5:3, a
// narrow window), the header row (its bar, the back button, the title) moves down under the
// banner and what stands beneath the header moves down as far, so the banner covers no title
// and no button at any size. Other things are moved just clear of the banner when it would
// cover them. Everything goes back to the scene's own place when the screen is wide again.
class BannerClearance : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<BannerClearance>& c);

    // The standard banner's footprint in reference units (the canvas is 720 high): 320 by 50
    // of the ad SDK's units at its density of one unit per 360th of the screen height.
    float bannerWidth = 640.0f;
    float bannerHeight = 100.0f;
    float gap = 6.0f;                             // reference units between the banner and what moves under it
    std::vector<rp::Ref<rp::GameObject>> header;     // moved down together when the banner reaches any of them
    std::vector<rp::Ref<rp::GameObject>> headerBar;  // moved with them, never the reason (it spans the screen)
    // Under the header: moved down as far as the header, keeping their places to each other.
    std::vector<rp::Ref<rp::GameObject>> below;
    // Containers (the level grid) moved down only as far as their children need to clear
    // the moved header.
    std::vector<rp::Ref<rp::GameObject>> belowChildren;
    std::vector<rp::Ref<rp::GameObject>> clear;  // each moved down just clear of the banner when under it

    void Start() override;
    // After the other components' own layout of this frame (the level tiles' row or grid).
    void Update() override;

    // The banner's rectangle on the screen now, in pixels.
    rp::Rect bannerRect() const;
    bool dropped() const { return drop_ > 0.0f; }

private:
    struct Place {
        rp::Ref<rp::GameObject> object;
        rp::Vec2 offsetMin, offsetMax;
    };
    std::vector<Place> header_, headerBar_, below_, belowChildren_, clear_;
    float drop_ = 0.0f;
    int width_ = -1, height_ = -1;  // the screen the layout was made for
    void layout();
};
