// Screen-fit scaling and the small scene utilities: the numbers they must hit exactly.
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "play/lerpcamera.h"
#include "play/multires.h"
#include "play/multiresolution_object.h"
#include "play/rotatecamera.h"
#include "play/scroll_rect_snap.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

using ScreenFixture = EngineFixture;

}  // namespace

TEST_F(ScreenFixture, SpritesKeepTheirShapeForTheScreenSeenOnTheFirstFrame) {
    struct Case {
        int w, h;
        float scaleX, posX;
        float wantScale, wantPos;
    } cases[] = {
        // The reference screen is not exactly 1: the float evaluation order gives 1.0000001.
        {800, 480, 1.0f, 0.0f, 1.0000001f, 0.0f},
        {1920, 1080, 1.0f, 3.0f, 1.0666667f, 3.2f},
        {1024, 768, 1.0f, 5.0f, 0.8f, 4.0f},
        // A device still reporting portrait is taken as it is.
        {1080, 1920, 1.0f, -2.0f, 0.3375f, -0.675f},
    };
    for (const char* cls : {"Multires", "MultiresolutionObject"}) {
        for (const auto& c : cases) {
            headlessDevice().setSize(c.w, c.h);
            headlessDevice().orientation = Orientation::Auto;
            Engine e;
            GameObject* g = e.createObject("Sprite");
            g->setLocalScale({c.scaleX, 2.0f, 3.0f});
            g->setLocalPosition({c.posX, 4.0f, 5.0f});
            if (std::string(cls) == "Multires")
                g->AddComponent<Multires>();
            else
                g->AddComponent<MultiresolutionObject>();
            e.runFrame();
            SCOPED_TRACE(std::string(cls) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
            EXPECT_FLOAT_EQ(g->localScale().x, c.wantScale);
            EXPECT_FLOAT_EQ(g->localPosition().x, c.wantPos);
            EXPECT_EQ(g->localScale().y, 2.0f);
            EXPECT_EQ(g->localScale().z, 3.0f);
            EXPECT_EQ(g->localPosition().y, 4.0f);
            EXPECT_EQ(headlessDevice().orientation, Orientation::LandscapeLeft);
            // Once only: a later resize changes nothing.
            headlessDevice().setSize(2000, 500);
            e.runFrame();
            EXPECT_FLOAT_EQ(g->localScale().x, c.wantScale);
        }
    }
    // 1.0000001 is the exact float, not a rounding of the check.
    headlessDevice().setSize(800, 480);
    Engine e;
    GameObject* g = e.createObject("Sprite");
    g->AddComponent<Multires>();
    e.runFrame();
    EXPECT_NE(g->localScale().x, 1.0f);
}

TEST_F(ScreenFixture, MultiScaleXMovesOnlyTheGivenObjectSideways) {
    headlessDevice().setSize(1920, 1080);
    Engine e;
    GameObject* other = e.createObject("Other");
    other->setLocalPosition({3.0f, 1.0f, 2.0f});
    other->setLocalScale({2.0f, 2.0f, 2.0f});
    auto* fit = e.createObject("Fit")->AddComponent<MultiresolutionObject>();
    fit->MultiScaleX(*other);
    EXPECT_FLOAT_EQ(other->localPosition().x, 3.2f);
    EXPECT_EQ(other->localPosition().y, 1.0f);
    EXPECT_EQ(other->localScale().x, 2.0f);
}

TEST_F(ScreenFixture, MultiScaleXBindsFromASceneByPath) {
    headlessDevice().setSize(1920, 1080);
    Engine e;
    e.registerSceneText("T", R"({"objects": [
      {"name": "Fit", "components": [{"type": "MultiresolutionObject"}]},
      {"name": "Canvas", "children": [{"name": "Arrow", "position": [3, 1, 2]}]},
      {"name": "Fire", "components": [{"type": "Button", "onClick": [
        {"target": "@Fit", "component": "MultiresolutionObject", "method": "MultiScaleX", "arg": "Canvas/Arrow"},
        {"target": "@Fit", "component": "MultiresolutionObject", "method": "MultiScaleX", "arg": "Canvas/Nothing"}]}]}]})");
    ASSERT_TRUE(e.openScene("T"));
    e.runFrame();
    e.findObject("Fire")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FLOAT_EQ(e.findObject("Canvas/Arrow")->localPosition().x, 3.2f);
    EXPECT_EQ(e.findObject("Canvas/Arrow")->localPosition().y, 1.0f);
}

using SceneUtilities = EngineFixture;

TEST_F(SceneUtilities, CirclingCameraCompletesACircleInNineSeconds) {
    EngineConfig cfg;
    cfg.frameTime = 0.1;
    Engine e(cfg);
    GameObject* pivot = e.createObject("Pivot");
    pivot->setPosition({1.0f, 0.0f, 1.0f});
    GameObject* cam = e.createObject("Cam");
    cam->setPosition({1.0f, 2.0f, -4.0f});
    cam->AddComponent<rotatecamera>()->target = pivot;
    e.runFrame();  // first frame: looks at the pivot, then turns 4 degrees
    pivot->setPosition({50.0f, 0.0f, 0.0f});  // not followed
    for (int i = 0; i < 44; ++i) e.runFrame();
    // Half way round (4.5 s at 40 degrees per second).
    EXPECT_NEAR(cam->position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(cam->position().z, 6.0f, 1e-3f);
    for (int i = 0; i < 45; ++i) e.runFrame();
    EXPECT_NEAR(cam->position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(cam->position().z, -4.0f, 1e-3f);
    EXPECT_NEAR(cam->position().y, 2.0f, 1e-4f);
}

TEST_F(SceneUtilities, BlendingCameraFollowsTheGameClockSinceStartUp) {
    EngineConfig cfg;
    cfg.frameTime = 0.5;
    Engine e(cfg);
    GameObject* from = e.createObject("From");
    GameObject* to = e.createObject("To");
    to->setEulerAngles({0.0f, 90.0f, 0.0f});
    GameObject* cam = e.createObject("Cam");
    auto* lerp = cam->AddComponent<lerpcamera>();
    lerp->from = from;
    lerp->to = to;
    for (int i = 0; i < 10; ++i) e.runFrame();  // 5 s: half way
    EXPECT_NEAR(yawDegrees(cam->rotation()), 45.0f, 1e-2f);
    for (int i = 0; i < 10; ++i) e.runFrame();  // 10 s: there, and it stays there
    EXPECT_NEAR(yawDegrees(cam->rotation()), 90.0f, 1e-2f);
    e.runFrame();
    EXPECT_NEAR(yawDegrees(cam->rotation()), 90.0f, 1e-2f);

    // A camera that appears after 10 s shows the end rotation on its first frame.
    GameObject* late = e.createObject("Late");
    auto* l2 = late->AddComponent<lerpcamera>();
    l2->from = from;
    l2->to = to;
    e.runFrame();
    EXPECT_NEAR(yawDegrees(late->rotation()), 90.0f, 1e-2f);
}

TEST_F(SceneUtilities, SnappingRowSizesEachButtonByItsDistanceFromTheCentre) {
    // d = centre x − button x; width = Height = 1, speed 10, a physics step of 0.02 s:
    // a growing button moves a fifth of the way from its current scale each step.
    struct Case {
        float d;
        float start;
        float want;
    } cases[] = {
        {0.0f, 0.5f, 0.5f + (1.0f - 0.5f) * 0.2f},
        {-0.5f, 0.5f, 0.5f + (1.0f - 0.5f) * 0.2f},   // the lower edge is inside the centre band
        {1.4f, 0.5f, 0.5f + (1.0f - 0.5f) * 0.2f},
        {2.0f, 1.0f, 1.0f + (0.5f - 1.0f) * 0.2f},    // the side band aims at width − 0.5
        {-2.0f, 1.0f, 1.0f + (0.5f - 1.0f) * 0.2f},
        {3.0f, 0.9f, 0.4f},                           // far: full size toward −1 by 0.3, every step
        {1.5f, 0.9f, 0.4f},                           // exactly 1.5 falls through both bands
        {-2.5f, 0.9f, 0.4f},
        {2.5f, 0.9f, 0.4f},
    };
    EngineConfig cfg;
    cfg.frameTime = 0.02;  // one physics step per frame
    for (const auto& c : cases) {
        Engine e(cfg);
        GameObject* centre = e.createObject("Centre");
        centre->setPosition({10.0f, 0.0f, 0.0f});
        GameObject* b = e.createObject("Button");
        b->setPosition({10.0f - c.d, 0.0f, 0.0f});
        b->setLocalScale({c.start, c.start, 1.0f});
        auto* button = b->AddComponent<Button>();
        auto* snap = e.createObject("Row")->AddComponent<ScrollRectSnap>();
        snap->btn = {button};
        snap->center = centre;
        snap->width = 1.0f;
        snap->Height = 1.0f;
        snap->speed = 10.0f;
        e.runFrame();
        EXPECT_NEAR(b->localScale().x, c.want, 1e-5f) << "d = " << c.d;
        EXPECT_NEAR(b->localScale().y, c.want, 1e-5f) << "d = " << c.d;
        EXPECT_EQ(b->localScale().z, 0.0f) << "d = " << c.d;
    }
}

TEST_F(SceneUtilities, SnappingRowScaleUpUsesTheLastPassOnly) {
    EngineConfig cfg;
    cfg.frameTime = 0.05;
    Engine e(cfg);
    auto* snap = e.createObject("Row")->AddComponent<ScrollRectSnap>();
    std::vector<GameObject*> objs;
    for (int i = 0; i < 7; ++i) {
        objs.push_back(e.createObject("B" + std::to_string(i)));
        objs.back()->setLocalScale(Vec3(1.0f));
        snap->btn.emplace_back(objs.back()->AddComponent<Button>());
    }
    e.runFrame();  // no centre: the row is left alone
    snap->scaleUp(3);
    // k runs 2..6; the last, 6 ÷ 3 = 2, gives 2 × 0.05 × 2.
    EXPECT_NEAR(objs[3]->localScale().x, 0.2f, 1e-6f);
    EXPECT_EQ(objs[3]->localScale().z, 0.0f);
    snap->scaleUp(99);  // no such button: nothing happens
    snap->btn.resize(2);
    objs[0]->setLocalScale(Vec3(1.0f));
    snap->scaleUp(0);  // two buttons: the loop never runs
    EXPECT_EQ(objs[0]->localScale().x, 1.0f);
}
