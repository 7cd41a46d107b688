// Consumers of values that are sane one by one but not together: scales that multiply to
// infinity down a widget hierarchy, an end point far away for the built-in rider, and the
// sound device an offscreen run must not open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_hooks.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "rider/autopilot_course.h"

namespace {

// Twelve widgets, each a thousand times its parent: infinity at the bottom, for the image's
// rounded corners, the button and the text's letters.
std::string towerOfScales() {
    std::string inner = R"({"name": "Label", "scale": 1000, "components": [{"type": "RectTransform"},
                           {"type": "Image"}, {"type": "Button"}, {"type": "ProgressBar"},
                           {"type": "Text", "text": "far", "fontSize": 1000}]})";
    for (int i = 0; i < 12; ++i)
        inner = R"({"name": "L)" + std::to_string(i) + R"(", "scale": 1000, "components": [{"type": "RectTransform",
                 "offsetMax": [1000000, 1000000]}], "children": [)" + inner + "]}";
    return R"({"objects": [)" + inner + "]}";
}

}  // namespace

TEST(HostileConsumers, WidgetsScaledToInfinityAreLeftUndrawn) {
    rp::Engine engine;
    rp::app::AppOptions o;
    o.headless = true;
    auto app = rp::app::App::create(engine, o, nullptr);
    ASSERT_TRUE(app);
    engine.registerSceneText("Tower", towerOfScales());
    ASSERT_TRUE(engine.openScene("Tower"));
    for (int n = 0; n < 3; ++n) app->runFrame();
}

TEST(HostileConsumers, TheRiderSurveysASaneStretchOfAFarCourse) {
    for (float far : {1e12f, 1e30f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(far);
        rp::log::Capture capture;
        auto grid = autopilot::surveyCourse(rp::Vec3(0.0f), rp::Vec3(far, 0.0f, far), 2.0f, {}, autopilot::Clearance{});
        EXPECT_LT(grid.slices, 20000);
        EXPECT_GT(grid.slices, 0);
        ASSERT_FALSE(capture.lines().empty());
        EXPECT_NE(capture.lines()[0].find("surveying the first 5000 m"), std::string::npos) << capture.lines()[0];
        EXPECT_EQ(grid.sliceAt(std::numeric_limits<float>::quiet_NaN()), 0);
        EXPECT_EQ(grid.sliceAt(1e30f), grid.slices - 1);
    }
}

TEST(HostileConsumers, OffscreenRunsOpenNoSoundDevice) {
    rp::Engine engine;
    rp::app::AppOptions o;
    o.headless = o.offscreen = true;
    std::string why;
    auto app = rp::app::App::create(engine, o, &why);
    if (!app) GTEST_SKIP() << "no offscreen drawing here: " << why;
    const auto& names = app->moduleNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "audio"), names.end());
}
