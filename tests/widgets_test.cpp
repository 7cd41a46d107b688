// Widgets on the canvas: layout, hit tests, pointer routing, the automation's click, the
// immediate-mode GUI, animators and sound, all headless.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "backends/ui/ui_module.h"
#include "bike/touch_drive_button.h"
#include "tests/engine_fixture.h"

namespace {

using rp::GameObject;
using rp::Rect;
using rp::Vec2;

// Records what scene bindings and pointer events did to it.
class ClickRecorder : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<ClickRecorder>& c) {
        c.method("Hit", &ClickRecorder::Hit).method("Changed", &ClickRecorder::Changed);
    }
    void Hit(std::string what) { hits.push_back(what); }
    void Changed() { ++changes; }
    std::vector<std::string> hits;
    int changes = 0;
};
RP_COMPONENT(ClickRecorder)

// Draws two immediate-mode buttons every pass, the second overlapping the first.
class GuiPanel : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GuiPanel>&) {}
    void OnGUI() override {
        if (fontSize) rp::GUI::setButtonFontSize(fontSize);
        rp::GUI::setColor({1, 0, 0, 1});
        if (rp::GUI::Button({10, 10, 200, 100}, "Request\nBanner")) clicks.push_back("Request\nBanner");
        if (rp::GUI::Button({150, 10, 200, 100}, "Hide")) clicks.push_back("Hide");
    }
    std::vector<std::string> clicks;
    int fontSize = 0;
};
RP_COMPONENT(GuiPanel)

// A one-frame automation context over the engine, as the script runner would give.
class FakeContext : public rp::automation::Context {
public:
    explicit FakeContext(rp::Engine& e) : engine(e) {}
    void runFrame(const std::function<void()>& input) override { engine.runFrame(input); }
    GameObject* resolveTarget(const std::string& word, std::string* why) override {
        GameObject* g = engine.findObject(word);
        if (!g && why) *why = "no object " + word;
        return g;
    }
    void print(const std::string&) override {}
    rp::Engine& engine;
};

// Widget scene fixture: a canvas with buttons laid out in reference units.
//   Canvas (stretched)
//     Back   button 0..400 × 0..200 (top left)    label child "Label"
//     Front  button 200..600 × 0..200, drawn later (overlaps Back's right half)
//     Hidden button, inactive
//     Dead   button, interactable false
//     Group  CanvasGroup (interactable false) > Inner button
//     Ghost  CanvasGroup blocksRaycasts false, full screen, with an Image, over everything
const char* kScene = R"({
  "objects": [
    { "name": "Rec", "components": [ { "type": "ClickRecorder" } ] },
    { "name": "Canvas", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0] } ],
      "children": [
        { "name": "Back", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [0, 0], "offsetMax": [400, 200] },
            { "type": "Image", "color": [0.2, 0.4, 0.9, 1] },
            { "type": "Button", "onClick": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "back" } ] } ],
          "children": [
            { "name": "Label", "components": [
                { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0] },
                { "type": "Text", "text": "Back", "raycastTarget": true } ] } ] },
        { "name": "Front", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [200, 0], "offsetMax": [600, 200] },
            { "type": "Image" },
            { "type": "Button", "onClick": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "front" } ] } ] },
        { "name": "Hidden", "active": false, "components": [
            { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "offsetMin": [0, -100], "offsetMax": [100, 0] },
            { "type": "Button", "onClick": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "hidden" } ] } ] },
        { "name": "Dead", "components": [
            { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "offsetMin": [-100, -100], "offsetMax": [0, 0] },
            { "type": "Button", "interactable": false,
              "onClick": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "dead" } ] } ] },
        { "name": "Group", "components": [ { "type": "CanvasGroup", "interactable": false, "alpha": 0.5 } ],
          "children": [
            { "name": "Inner", "components": [
                { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "offsetMin": [-50, -100], "offsetMax": [50, 0] },
                { "type": "Image", "color": [1, 1, 1, 0.8] },
                { "type": "Button", "onClick": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "inner" } ] } ] } ] },
        { "name": "Toggle", "components": [
            { "type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "offsetMin": [-40, -20], "offsetMax": [40, 20] },
            { "type": "Toggle", "isOn": false, "onValueChanged": [ { "target": "@Rec", "component": "ClickRecorder", "method": "Changed" } ] } ] },
        { "name": "Ghost", "components": [
            { "type": "CanvasGroup", "blocksRaycasts": false },
            { "type": "Image", "color": [0, 0, 0, 0.3] } ] }
      ] }
  ]
})";

struct WidgetFixture : ::testing::Test {
    WidgetFixture() {
        engine.addModule(&ui);
        engine.registerSceneText("W", kScene);
        EXPECT_TRUE(engine.openScene("W"));
        rec = engine.findObject("Rec")->GetComponent<ClickRecorder>();
    }
    GameObject* obj(const char* path) { return engine.findObject(path); }
    rp::automation::Result click(const std::string& target) {
        const auto* h = rp::automation::findCommand("click");
        EXPECT_NE(h, nullptr);
        return (*h)(ctx, {target});
    }
    void press(Vec2 p) { engine.runFrame([p] { rp::ui::pointerDown(p); }); }
    void move(Vec2 p) { engine.runFrame([p] { rp::ui::pointerMove(p); }); }
    void release(Vec2 p) { engine.runFrame([p] { rp::ui::pointerUp(p); }); }

    FreshProcess fresh;
    rp::Engine engine;
    rp::UIModule ui{rp::UIModuleOptions{false}};
    FakeContext ctx{engine};
    ClickRecorder* rec = nullptr;
};

void expectRect(Rect r, Rect want) {
    EXPECT_NEAR(r.x, want.x, 0.01f);
    EXPECT_NEAR(r.y, want.y, 0.01f);
    EXPECT_NEAR(r.w, want.w, 0.01f);
    EXPECT_NEAR(r.h, want.h, 0.01f);
}

// ---- layout ---------------------------------------------------------------------------------

using WidgetLayout = EngineFixture;

TEST_F(WidgetLayout, AnchorsFollowTheScreenAtTwoSizes) {
    rp::Engine engine;
    struct Case {
        const char* what;
        Vec2 aMin, aMax, oMin, oMax;
        Rect at720;   // 1280 × 720: one unit is one pixel
        Rect at1080;  // 2340 × 1080: 1.5 pixels a unit, the canvas 1560 units wide
    } cases[] = {
        {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50}, {540, 310, 200, 100}, {1020, 465, 300, 150}},
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0, 1280, 720}, {0, 0, 2340, 1080}},
        {"stretched with margins", {0, 0}, {1, 1}, {20, 10}, {-20, -10}, {20, 10, 1240, 700}, {30, 15, 2280, 1050}},
        {"bottom right corner", {1, 1}, {1, 1}, {-120, -60}, {0, 0}, {1160, 660, 120, 60}, {2160, 990, 180, 90}},
        {"top bar", {0, 0}, {1, 0}, {0, 0}, {0, 80}, {0, 0, 1280, 80}, {0, 0, 2340, 120}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = engine.createObject("W");
        auto* rt = g->AddComponent<rp::RectTransform>();
        rt->anchorMin = c.aMin;
        rt->anchorMax = c.aMax;
        rt->offsetMin = c.oMin;
        rt->offsetMax = c.oMax;
        rp::headlessDevice().setSize(1280, 720);
        expectRect(rt->screenRect(), c.at720);
        rp::headlessDevice().setSize(2340, 1080);
        expectRect(rt->screenRect(), c.at1080);
    }
    rp::headlessDevice().setSize(1280, 720);
}

TEST_F(WidgetLayout, ChildrenFollowTheirParentsPositionAndScale) {
    rp::Engine engine;
    GameObject* parent = engine.createObject("Dialog");
    auto* prt = parent->AddComponent<rp::RectTransform>();
    prt->offsetMin = {-200, -100};
    prt->offsetMax = {200, 100};  // 400 × 200 in the middle: 440..840 × 260..460
    auto child = std::make_unique<GameObject>("Ok");
    auto* crt = child->AddComponent<rp::RectTransform>();
    crt->anchorMin = {1, 1};
    crt->anchorMax = {1, 1};
    crt->offsetMin = {-100, -50};
    crt->offsetMax = {0, 0};
    GameObject* ok = parent->addChild(std::move(child));
    expectRect(rp::ui::screenRect(*ok), {740, 410, 100, 50});

    // Half size about the dialog's centre: the child keeps its place in it, at half size.
    parent->setLocalScale({0.5f, 0.5f, 1});
    expectRect(prt->screenRect(), {540, 310, 200, 100});
    expectRect(rp::ui::screenRect(*ok), {690, 385, 50, 25});

    // +y is up: a positive y moves the dialog towards the top of the screen.
    parent->setLocalScale({1, 1, 1});
    parent->setLocalPosition({10, 100, 0});
    expectRect(prt->screenRect(), {450, 160, 400, 200});
    expectRect(rp::ui::screenRect(*ok), {750, 310, 100, 50});
}

// ---- hit tests and pointer routing ------------------------------------------------------------

TEST_F(WidgetFixture, LaterSiblingsAreOnTopAndLabelsRouteToTheirButton) {
    struct Case {
        Vec2 at;
        const char* topObject;
        const char* clickTarget;  // the Button's object, or "" for none
    } cases[] = {
        {{100, 100}, "Canvas/Back/Label", "Canvas/Back"},  // the label is hit; the click goes to its button
        {{300, 100}, "Canvas/Front", "Canvas/Front"},      // the overlap: Front is drawn later
        {{500, 100}, "Canvas/Front", "Canvas/Front"},
        {{1000, 300}, "Canvas", ""},                       // Ghost lets the pointer through; nothing there
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.topObject);
        GameObject* top = rp::ui::raycast(c.at);
        EXPECT_EQ(top ? top->path() : "", std::string(c.topObject) == "Canvas" ? "" : c.topObject);
        rp::Component* target = rp::ui::clickTargetAt(c.at);
        EXPECT_EQ(target ? target->go().path() : "", c.clickTarget);
    }
    // Hiding the covering button uncovers the one under it.
    obj("Canvas/Front")->SetActive(false);
    EXPECT_EQ(rp::ui::clickTargetAt({300, 100})->go().path(), "Canvas/Back");
}

TEST_F(WidgetFixture, CanvasGroupThatBlocksCoversWhatIsUnder) {
    auto* ghost = obj("Canvas/Ghost")->GetComponent<rp::CanvasGroup>();
    ghost->blocksRaycasts = true;
    EXPECT_EQ(rp::ui::raycast({300, 100})->path(), "Canvas/Ghost");
    auto r = click("Canvas/Front");
    EXPECT_EQ(r.kind, rp::automation::Result::Error);
    EXPECT_NE(r.message.find("covered by Canvas/Ghost"), std::string::npos) << r.message;
    ghost->blocksRaycasts = false;
    EXPECT_EQ(click("Canvas/Front").kind, rp::automation::Result::Ok);
    EXPECT_EQ(rec->hits, std::vector<std::string>{"front"});
}

TEST_F(WidgetFixture, ADialogOnItsWayOutLetsTheClickThrough) {
    // The ghost as a dialog: covering while it is up, not once its leaving fade has begun.
    GameObject* ghost = obj("Canvas/Ghost");
    ghost->GetComponent<rp::CanvasGroup>()->blocksRaycasts = true;
    auto* anim = ghost->AddComponent<rp::Animator>();
    engine.runFrame();
    EXPECT_EQ(click("Canvas/Front").kind, rp::automation::Result::Error);
    ghost->GetComponent<rp::CanvasGroup>()->blocksRaycasts = true;
    anim->SetBool("exit", true);
    engine.runFrame();
    EXPECT_TRUE(ghost->activeInHierarchy()) << "still fading out";
    EXPECT_EQ(click("Canvas/Front").kind, rp::automation::Result::Ok);
    EXPECT_EQ(rec->hits, std::vector<std::string>{"front"});
}

TEST_F(WidgetFixture, AutomationClickRefusesWhatAPointerCouldNotPress) {
    using R = rp::automation::Result;
    struct Case {
        const char* target;
        bool blocked;
        R::Kind kind;
        const char* why;  // part of the message, "" when it should go through
        const char* hit;  // what the click reached, "" for nothing
    } cases[] = {
        {"Canvas/Front", false, R::Ok, "", "front"},
        // Back's centre (200, 100) is on Front's left edge: Front covers it.
        {"Canvas/Back", false, R::Error, "covered by Canvas/Front", ""},
        {"Canvas/Hidden", false, R::Error, "not active in the hierarchy", ""},
        {"Canvas/Dead", false, R::Error, "not interactable", ""},
        {"Canvas/Group/Inner", false, R::Error, "not interactable", ""},
        {"Canvas/Front", true, R::Error, "full-screen ad", ""},
        {"Canvas/Ghost", false, R::Error, "has no Button", ""},
        {"Canvas/Nothing", false, R::Error, "no object", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.target);
        rec->hits.clear();
        rp::Input::setBlocked(c.blocked);
        long before = engine.frameCount();
        R r = click(c.target);
        rp::Input::setBlocked(false);
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        if (*c.hit) {
            EXPECT_EQ(rec->hits, std::vector<std::string>{c.hit});
        } else {
            EXPECT_TRUE(rec->hits.empty());
        }
        // A refused click on a real object still spends its one frame, as the runner expects.
        if (std::string(c.target) != "Canvas/Nothing") {
            EXPECT_EQ(engine.frameCount(), before + 1);
        }
    }
}

TEST_F(WidgetFixture, ClickNeedsPressAndReleaseOnTheSameButton) {
    press({300, 100});
    release({304, 105});  // a finger's wobble stays a click
    EXPECT_EQ(rec->hits, std::vector<std::string>{"front"});
    rec->hits.clear();
    // Pressed on Back just left of Front, released just over Front's edge: neither is clicked.
    press({196, 100});
    release({203, 100});
    EXPECT_TRUE(rec->hits.empty());
}

TEST_F(WidgetFixture, DragsGoToTheNearestTriggerAndCancelTheClick) {
    // A drag-to-orbit camera listens on the canvas's event trigger.
    auto* trigger = obj("Canvas")->AddComponent<rp::EventTrigger>();
    std::vector<std::string> seen;
    Vec2 total{0.0f};
    using T = rp::EventTrigger::Type;
    trigger->add(T::BeginDrag, [&](const rp::PointerEvent&) { seen.push_back("begin"); });
    trigger->add(T::Drag, [&](const rp::PointerEvent& e) {
        seen.push_back("drag");
        total += e.delta;
    });
    trigger->add(T::EndDrag, [&](const rp::PointerEvent&) { seen.push_back("end"); });

    press({300, 100});  // on Front: the drag bubbles up to the canvas
    move({303, 100});   // within the threshold: still a click candidate
    EXPECT_TRUE(seen.empty());
    move({340, 120});
    move({360, 130});
    release({360, 130});
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    EXPECT_NEAR(total.x, 57.0f, 1e-4f);  // from the last reported position (303, 100)
    EXPECT_NEAR(total.y, 30.0f, 1e-4f);
    EXPECT_TRUE(rec->hits.empty()) << "a drag that ends over the button is not a click";

    // An ad that comes up mid-drag ends it: nothing may be left dragging under the ad.
    seen.clear();
    press({300, 100});
    move({350, 100});
    rp::Input::setBlocked(true);
    engine.runFrame();
    move({400, 100});
    release({400, 100});
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "drag", "end"}));
    rp::Input::setBlocked(false);
}

TEST_F(WidgetFixture, ToggleClicksFlipItAndReportEachChange) {
    auto* t = obj("Canvas/Toggle")->GetComponent<rp::Toggle>();
    ASSERT_EQ(click("Canvas/Toggle").kind, rp::automation::Result::Ok);
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(rec->changes, 1);
    t->setIsOn(true);  // no change, no report
    EXPECT_EQ(rec->changes, 1);
    ASSERT_EQ(click("Canvas/Toggle").kind, rp::automation::Result::Ok);
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(rec->changes, 2);
    t->interactable = false;
    EXPECT_EQ(click("Canvas/Toggle").kind, rp::automation::Result::Error);
    t->Press();
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(rec->changes, 2);
}

TEST_F(WidgetFixture, DrawingFollowsHierarchyWithGroupAlphaAndHoverTint) {
    rp::ui::pointerMove({300, 100});  // hovering Front
    engine.runFrame();
    std::vector<std::string> order;
    for (auto& d : rp::ui::lastDrawn()) order.push_back(d.path + ":" + d.kind);
    EXPECT_EQ(order, (std::vector<std::string>{"Canvas/Back:Image", "Canvas/Back/Label:Text", "Canvas/Front:Image",
                                               "Canvas/Group/Inner:Image", "Canvas/Toggle:Toggle",
                                               "Canvas/Ghost:Image"}));
    for (auto& d : rp::ui::lastDrawn()) {
        if (d.path == "Canvas/Group/Inner") {
            // 0.8 image alpha × 0.5 group alpha, in the disabled tint's 0.5 alpha.
            EXPECT_NEAR(d.color.a, 0.8f * 0.5f * 0.5f, 1e-4f);
        }
        if (d.path == "Canvas/Front") {
            EXPECT_NEAR(d.color.r, 0.9f, 1e-4f) << "hover tint";
        }
        if (d.path == "Canvas/Back") {
            EXPECT_NEAR(d.color.b, 0.9f, 1e-4f) << "no hover: the normal tint";
        }
    }
    EXPECT_TRUE(obj("Canvas/Front")->GetComponent<rp::Button>()->hovered());
}

using WidgetTestScene = EngineFixture;

TEST_F(WidgetTestScene, EveryKindDrawsWhereTheLayoutPutsItAndButtonsWork) {
    rp::headlessDevice().setSize(1280, 720);
    rp::Engine engine;
    rp::UIModule ui{rp::UIModuleOptions{false}};
    engine.addModule(&ui);
    ASSERT_TRUE(engine.openScene("Widget Test"));
    for (int i = 0; i < 30; ++i) engine.runFrame();  // the dialog's entry is over
    std::set<std::string> kinds;
    for (auto& d : rp::ui::lastDrawn()) kinds.insert(d.kind);
    EXPECT_EQ(kinds, (std::set<std::string>{"Image", "RawImage", "Text", "ProgressBar", "Toggle"}));
    // The dialog (640 × 420 about the centre, 10 units low) and its Play button in its bottom left.
    expectRect(rp::ui::screenRect(*engine.findObject("Canvas/Dialog")), {320, 160, 640, 420});
    expectRect(rp::ui::screenRect(*engine.findObject("Canvas/Dialog/Play")), {360, 484, 270, 72});

    FakeContext ctx(engine);
    const auto* clickCmd = rp::automation::findCommand("click");
    ASSERT_NE(clickCmd, nullptr);
    EXPECT_EQ((*clickCmd)(ctx, {"Canvas/Dialog/Play"}).kind, rp::automation::Result::Ok);
    EXPECT_TRUE(engine.findObject("Speaker")->GetComponent<rp::AudioSource>()->isPlaying());
    EXPECT_EQ((*clickCmd)(ctx, {"Canvas/Dialog/Garage"}).kind, rp::automation::Result::Ok);
    EXPECT_FALSE(engine.findObject("Canvas/Dialog/Sound")->GetComponent<rp::Toggle>()->isOn());
}

// ---- touch ----------------------------------------------------------------------------------

// A phone's thumbs: the left one steers while the right one holds the throttle, and either can
// tap the pause button meanwhile.
using Touch = EngineFixture;

TEST_F(Touch, FingersHoldTheirOwnButtonsAtOnceAndEachTapClicks) {
    rp::Engine& engine = makeEngine();
    engine.registerSceneText("T", R"({"objects": [
      {"name": "Rec", "components": [{"type": "ClickRecorder"}]},
      {"name": "Left", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "offsetMin": [0, -200], "offsetMax": [200, 0]},
          {"type": "Image"}, {"type": "TouchDriveButton", "axis": "steer", "value": -1}]},
      {"name": "Gas", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "offsetMin": [-200, -200], "offsetMax": [0, 0]},
          {"type": "Image"}, {"type": "TouchDriveButton", "axis": "throttle", "value": 1}]},
      {"name": "Pause", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "offsetMin": [-50, 0], "offsetMax": [50, 100]},
          {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "@Rec", "component": "ClickRecorder", "method": "Hit", "arg": "pause"}]}]}]})");
    ASSERT_TRUE(engine.openScene("T"));
    engine.runFrame();  // the drive buttons hook into their event triggers on their first frame
    auto* rec = engine.findObject("Rec")->GetComponent<ClickRecorder>();
    const Vec2 gas{1180, 620}, left{100, 620}, pause{640, 50};
    auto at = [&](auto fn) { engine.runFrame(fn); };
    auto drive = [] { return rp::TouchDriveButton::combined(); };

    at([&] { rp::ui::touchDown(7, gas); });
    at([&] { rp::ui::touchDown(8, left); });
    EXPECT_FLOAT_EQ(drive().throttle, 1.0f);
    EXPECT_FLOAT_EQ(drive().steer, -1.0f);
    at([&] { rp::ui::touchMove(8, left + Vec2{10, -20}); });  // a thumb never keeps still
    at([&] { rp::ui::touchUp(8, left + Vec2{10, -20}); });
    EXPECT_FLOAT_EQ(drive().throttle, 1.0f);
    EXPECT_FLOAT_EQ(drive().steer, 0.0f);

    at([&] { rp::ui::touchDown(9, pause); });
    at([&] { rp::ui::touchUp(9, pause); });
    EXPECT_EQ(rec->hits, std::vector<std::string>{"pause"});
    EXPECT_FLOAT_EQ(drive().throttle, 1.0f);  // the throttle thumb is still down

    // A second finger that slides off the button before lifting does not click it.
    at([&] { rp::ui::touchDown(10, pause); });
    at([&] { rp::ui::touchUp(10, {640, 400}); });
    EXPECT_EQ(rec->hits.size(), 1u);

    at([&] { rp::ui::touchUp(7, gas); });
    EXPECT_FLOAT_EQ(drive().throttle, 0.0f);
    // With every finger up, the next one is the pointer again: its tap clicks too.
    at([&] { rp::ui::touchDown(11, pause); });
    at([&] { rp::ui::touchUp(11, pause); });
    EXPECT_EQ(rec->hits.size(), 2u);
}

// ---- progress bars ---------------------------------------------------------------------------

using ProgressBar = EngineFixture;

TEST_F(ProgressBar, HoldsTheValueWithinItsRange) {
    rp::Engine engine;
    auto* bar = engine.createObject("Bar")->AddComponent<rp::ProgressBar>();
    struct Case {
        float min, max, set, want, normalised;
    } cases[] = {
        {0, 100, 50, 50, 0.5f},
        {0, 100, 150, 100, 1},
        {0, 100, -5, 0, 0},
        {0, 1, 0.25f, 0.25f, 0.25f},
        {10, 20, 0, 10, 0},
        {100, 0, 150, 100, 0},  // a range written backwards still holds the value
        {100, 0, 25, 25, 0.75f},
        {0, 100, std::nanf(""), 0, 0},
        {5, 5, 7, 5, 0},  // an empty range
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " set " << c.set);
        bar->minValue = c.min;
        bar->maxValue = c.max;
        bar->setValue(c.set);
        EXPECT_FLOAT_EQ(bar->value(), c.want);
        EXPECT_FLOAT_EQ(bar->normalizedValue(), c.normalised);
    }
}

// ---- animators -------------------------------------------------------------------------------

struct AnimatorFixture : ::testing::Test {
    AnimatorFixture() {
        engine.setFrameTime(0.05);
        dialog = engine.createObject("Dialog");
        dialog->AddComponent<rp::RectTransform>();
        anim = dialog->AddComponent<rp::Animator>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame();
    }
    FreshProcess fresh;
    rp::Engine engine;
    GameObject* dialog = nullptr;
    rp::Animator* anim = nullptr;
};

TEST_F(AnimatorFixture, EntersOverAFrozenGameLeavesWithinASecondAndRestartsWhenShown) {
    engine.setTimeScale(0.0f);  // the objective dialog freezes the game under it
    EXPECT_EQ(rp::ui::alpha(*dialog), 0.0f) << "a dialog starts from its entry state";
    frames(6);  // 0.3 s > entryTime 0.25
    EXPECT_FLOAT_EQ(anim->amount(), 1.0f);
    EXPECT_NEAR(dialog->localScale().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rp::ui::alpha(*dialog), 1.0f);

    anim->SetBool("exit", true);
    frames(1);
    EXPECT_GT(anim->amount(), 0.0f) << "leaving starts where it stands, without a jump";
    frames(19);  // 1 s in all: the callers hide the dialog then
    EXPECT_FLOAT_EQ(anim->amount(), 0.0f);
    EXPECT_FLOAT_EQ(rp::ui::alpha(*dialog), 0.0f);

    // The code never sets "exit" back; showing the dialog again must play the entry anew.
    dialog->SetActive(false);
    dialog->SetActive(true);
    EXPECT_FALSE(anim->GetBool("exit"));
    EXPECT_FLOAT_EQ(anim->amount(), 0.0f);
    EXPECT_NEAR(dialog->localScale().x, 0.6f, 1e-5f) << "placed at the entry state at once";
    frames(6);
    EXPECT_FLOAT_EQ(anim->amount(), 1.0f);
}

TEST_F(AnimatorFixture, SlideComesUpFromBelowAndBadTuningIsHeld) {
    rp::log::Capture cap;
    auto* slider = engine.createObject("Slider");
    slider->SetActive(false);
    auto* a = slider->AddComponent<rp::Animator>();
    a->style = "slide";
    a->exitTime = 3.0f;
    a->Awake();  // as the scene loader would after filling the fields
    EXPECT_FLOAT_EQ(a->exitTime, rp::Animator::kMaxExitTime);
    EXPECT_TRUE(cap.contains("Animator on Slider: exitTime 3.000000 is over 1 second, using 1"));
    slider->SetActive(true);
    EXPECT_FLOAT_EQ(slider->localPosition().y, -200.0f);
    frames(6);
    EXPECT_NEAR(slider->localPosition().y, 0.0f, 1e-4f);
}

// ---- the immediate-mode GUI ------------------------------------------------------------------

struct GuiFixture : WidgetFixture {
    GuiFixture() {
        panel = engine.createObject("Gui")->AddComponent<GuiPanel>();
        engine.runFrame();
    }
    GuiPanel* panel = nullptr;
};

TEST_F(GuiFixture, PassesRecordButtonsAndTheStyleFontSizeHolds) {
    const auto& pass = rp::GUI::lastPass();
    ASSERT_EQ(pass.size(), 2u);
    EXPECT_EQ(pass[0].label, "Request\nBanner");
    expectRect(pass[1].rect, {150, 10, 200, 100});
    EXPECT_EQ(pass[0].color, rp::Vec4(1, 0, 0, 1));
    EXPECT_EQ(pass[0].fontSize, 0);

    panel->fontSize = 67;
    engine.runFrame();
    EXPECT_EQ(rp::GUI::lastPass()[0].fontSize, 67);
    panel->fontSize = 0;  // no longer set: the shared style keeps it
    engine.runFrame();
    EXPECT_EQ(rp::GUI::lastPass().size(), 2u) << "each pass starts empty";
    EXPECT_EQ(rp::GUI::lastPass()[1].fontSize, 67);
    // The tint does not outlive its pass.
    EXPECT_EQ(rp::GUI::color(), rp::Vec4(1, 0, 0, 1));
    rp::GUI::beginPass();
    EXPECT_EQ(rp::GUI::color(), rp::Vec4(1.0f));
}

TEST_F(GuiFixture, ClickByLabelGoesThroughThePointer) {
    using R = rp::automation::Result;
    struct Case {
        const char* word;
        bool blocked;
        R::Kind kind;
        const char* clicked;  // "" for none
        const char* why;
    } cases[] = {
        {"gui:Request\nBanner", false, R::Ok, "Request\nBanner", ""},
        {"gui:Request\\nBanner", false, R::Ok, "Request\nBanner", ""},  // written unquoted in a script
        {"gui:Hide", false, R::Ok, "Hide", ""},
        {"gui:Show", false, R::Error, "", "found none"},
        {"gui:Hide", true, R::Error, "", "full-screen ad"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.word);
        panel->clicks.clear();
        rp::Input::setBlocked(c.blocked);
        R r = click(c.word);
        rp::Input::setBlocked(false);
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        EXPECT_EQ(panel->clicks, *c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{});
    }
}

TEST_F(GuiFixture, OverlapGoesToTheButtonDrawnFirstAndReleaseMustStayOver) {
    // (180, 50) lies in both; "Request\nBanner" is drawn first.
    press({180, 50});
    release({180, 60});
    EXPECT_EQ(panel->clicks, std::vector<std::string>{"Request\nBanner"});
    panel->clicks.clear();
    // Pressed on Hide's own part, held over frames, released off it: no click.
    press({300, 50});
    engine.runFrame();
    EXPECT_TRUE(rp::GUI::lastPass()[1].hot);
    release({300, 500});
    EXPECT_TRUE(panel->clicks.empty());
    // While an ad covers the screen nothing reaches the buttons.
    rp::Input::setBlocked(true);
    press({300, 50});
    release({300, 50});
    rp::Input::setBlocked(false);
    EXPECT_TRUE(panel->clicks.empty());
}

// ---- sound ---------------------------------------------------------------------------------

class FakeAudio : public rp::AudioBackend {
public:
    void play(const std::string& clip, float volume) override { played.push_back({clip, volume}); }
    void setListenerVolume(float v) override { listener = v; }
    std::vector<std::pair<std::string, float>> played;
    float listener = -1.0f;
};

using Audio = EngineFixture;

TEST_F(Audio, ListenerVolumeZeroSilencesOneShots) {
    rp::Engine engine;
    FakeAudio fake;
    rp::setAudioBackend(&fake);
    rp::clearPlayedSounds();
    auto* src = engine.createObject("Sound")->AddComponent<rp::AudioSource>();
    src->volume = 0.5f;

    rp::AudioListener::setVolume(0.0f);  // paused
    src->PlayOneShot({"click"});
    EXPECT_TRUE(fake.played.empty()) << "the pause click must not sound";
    EXPECT_EQ(fake.listener, 0.0f);
    rp::AudioListener::setVolume(1.0f);
    src->PlayOneShot({"click"}, 0.5f);
    ASSERT_EQ(fake.played.size(), 1u);
    EXPECT_FLOAT_EQ(fake.played[0].second, 0.25f);
    EXPECT_EQ(src->playCount, 2);
    ASSERT_EQ(rp::playedSounds().size(), 2u);
    EXPECT_EQ(rp::playedSounds()[0].volume, 0.0f);

    rp::AudioListener::setVolume(std::nanf(""));
    EXPECT_EQ(rp::AudioListener::volume(), 0.0f) << "garbage mutes rather than blasting";
    rp::AudioListener::setVolume(1.0f);
    rp::setAudioBackend(nullptr);
}

TEST_F(Audio, SynthesisedClipsAreAudibleBoundedAndDistinct) {
    const int rate = 22050;
    std::vector<std::vector<float>> all;
    auto names = rp::knownClips();
    names.push_back("someOtherName");
    for (auto& name : names) {
        SCOPED_TRACE(name);
        auto s = rp::synthesizeClip(name, rate);
        ASSERT_FALSE(s.empty());
        float peak = 0.0f;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_LT(s.size(), static_cast<size_t>(rate * 2)) << "one-shots stay short";
        if (rp::isLoopClip(name)) {
            EXPECT_LT(std::fabs(s.front() - s.back()), 0.05f) << "a loop must join without a click";
        } else {
            EXPECT_LT(std::fabs(s.back()), 1e-3f) << "a one-shot ends at silence";
        }
        for (auto& other : all) EXPECT_NE(other, s);
        all.push_back(s);
    }
    EXPECT_EQ(rp::synthesizeClip("x", rate), rp::synthesizeClip("y", rate)) << "any name: the same blip";
    EXPECT_TRUE(rp::synthesizeClip("click", 0).empty());
}

}  // namespace
