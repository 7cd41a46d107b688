// The keys' and the pad's focus on the widgets: where it starts, where the arrows take it,
// what Return presses, and what a dialog, a pointer, a ride or an ad does to it. Headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui.h"
#include "backends/ui/ui_module.h"
#include "tests/engine_fixture.h"

namespace {

using rp::GameObject;

class FocusRecorder : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<FocusRecorder>& c) { c.method("Hit", &FocusRecorder::Hit); }
    void Hit(std::string what) { hits.push_back(what); }
    std::vector<std::string> hits;
};
RP_COMPONENT(FocusRecorder)

std::string buttonAt(const char* name, int x0, int y0, int x1, int y1, int opening = 0) {
    return std::string(R"({ "name": ")") + name + R"(", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [)" +
           std::to_string(x0) + ", " + std::to_string(y0) + R"(], "offsetMax": [)" + std::to_string(x1) + ", " +
           std::to_string(y1) + R"(] },
        { "type": "Image" },
        { "type": "Button", "focusOpening": )" + std::to_string(opening) +
           R"(, "onClick": [ { "target": "@Rec", "component": "FocusRecorder", "method": "Hit", "arg": ")" + name +
           R"(" } ] } ] })";
}

// A screen of five buttons and a dialog over it:
//   A (100..300, 100..200)   B (500..700, 100..200)
//   C (100..300, 400..500)   D (500..700, 400..500)   E (1000..1200, 420..520), marked opening
//   Low (100..300, 600..700)
//   Dialog: a full-screen shade (inactive at first) with Yes, then No marked opening.
std::string scene() {
    return R"({ "objects": [
    { "name": "Rec", "components": [ { "type": "FocusRecorder" } ] },
    { "name": "Canvas", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0] } ],
      "children": [ )" +
           buttonAt("A", 100, 100, 300, 200) + ", " + buttonAt("B", 500, 100, 700, 200) + ", " +
           buttonAt("C", 100, 400, 300, 500) + ", " + buttonAt("D", 500, 400, 700, 500) + ", " +
           buttonAt("E", 1000, 420, 1200, 520, 1) + ", " + buttonAt("Low", 100, 600, 300, 700) + R"(,
        { "name": "Dialog", "active": false, "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0] },
            { "type": "Image", "color": [0, 0, 0, 0.5] } ],
          "children": [ )" +
           buttonAt("Yes", 400, 300, 600, 380) + ", " + buttonAt("No", 700, 300, 900, 380, 1) + R"( ] } ] } ] })";
}

// Per-frame key state starts each frame empty, as the game's input module does.
struct KeyFrames : rp::EngineModule {
    void beginFrame() override { rp::Input::beginFrame(); }
};

struct Focus : ::testing::Test {
    Focus() {
        engine.addModule(&keys);
        engine.addModule(&ui);
        engine.registerSceneText("F", scene());
        EXPECT_TRUE(engine.openScene("F"));
        rec = engine.findObject("Rec")->GetComponent<FocusRecorder>();
        engine.runFrame();
    }
    // A key pressed and let go within one frame, as a quick tap is.
    void tap(const char* key) {
        engine.runFrame([key] {
            rp::Input::setKey(key, true);
            rp::Input::setKey(key, false);
        });
    }
    std::string at() {
        GameObject* f = rp::ui::focused();
        return f ? f->name() : "";
    }
    void focusOn(const char* path) { rp::ui::setFocus(engine.findObject(path)); }

    FreshProcess fresh;
    rp::Engine engine;
    KeyFrames keys;
    rp::UIModule ui{rp::UIModuleOptions{false}};
    FocusRecorder* rec = nullptr;
};

TEST_F(Focus, TheFirstKeyShowsTheOpeningButtonAndReturnPressesWhatShows) {
    EXPECT_EQ(at(), "") << "no ring before a key";
    tap("Down");
    EXPECT_EQ(at(), "E") << "the first key only shows where the ring starts";
    tap("Left");
    EXPECT_EQ(at(), "D");
    tap("Return");
    EXPECT_EQ(rec->hits, (std::vector<std::string>{"D"}));
    // The press is the focus's: nobody else reads it in that frame.
    engine.runFrame([] {
        rp::Input::setKey("Space", true);
    });
    EXPECT_FALSE(rp::Input::GetKey("Space"));
    EXPECT_EQ(rec->hits.size(), 2u);
    engine.runFrame([] { rp::Input::setKey("Space", false); });
    // The focus lights its button as the pointer over it would.
    EXPECT_TRUE(engine.findObject("Canvas/D")->GetComponent<rp::Button>()->hovered());
    bool ring = false;
    for (auto& d : rp::ui::lastDrawn()) ring = ring || (d.kind == "Focus" && d.path == "Canvas/D");
    EXPECT_TRUE(ring);
}

TEST_F(Focus, ArrowsGoToTheNearestButtonThatWay) {
    struct Case {
        const char* from;
        const char* key;
        const char* to;
    } cases[] = {
        {"A", "Right", "B"}, {"A", "Down", "C"},   {"D", "Up", "B"},    {"D", "Left", "C"},
        {"D", "Right", "E"}, {"E", "Left", "D"},   {"C", "Down", "Low"}, {"A", "Up", "A"},
        {"A", "Left", "A"},  // nothing that way: it stays
        {"E", "Down", "E"},  // Low is a little lower but far off to the side: not below it
        {"Low", "Right", "D"},
        {"A", "Tab", "B"},   {"Low", "Tab", "A"},  // Tab: the next drawn, round to the first
        {"A", "PadRight", "B"}, {"C", "PadUp", "A"},  // the d-pad reads as the arrows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.key);
        focusOn(std::string("Canvas/").append(c.from).c_str());
        tap(c.key);
        EXPECT_EQ(at(), c.to);
    }
    EXPECT_TRUE(rec->hits.empty());
}

TEST_F(Focus, ADialogTakesTheFocusAndGivesItBack) {
    focusOn("Canvas/A");
    engine.findObject("Canvas/Dialog")->SetActive(true);
    engine.runFrame();
    EXPECT_EQ(at(), "No") << "the dialog's own opening button";
    tap("Left");
    EXPECT_EQ(at(), "Yes");
    tap("Down");
    EXPECT_EQ(at(), "Yes") << "what the dialog covers is out of reach";
    tap("PadA");
    EXPECT_EQ(rec->hits, (std::vector<std::string>{"Yes"}));
    engine.findObject("Canvas/Dialog")->SetActive(false);
    engine.runFrame();
    EXPECT_EQ(at(), "E");
}

TEST_F(Focus, APointerARideAndAnAdTakeTheRingAway) {
    focusOn("Canvas/A");
    // A touch hides it; the next key brings it back on the opening button.
    engine.runFrame([] { rp::ui::pointerDown({5, 700}); });
    engine.runFrame([] { rp::ui::pointerUp({5, 700}); });
    EXPECT_EQ(at(), "");
    tap("Right");
    EXPECT_EQ(at(), "E");

    // While a bike is ridden the arrows steer it and Return presses nothing.
    rp::Input::noteRiding();
    tap("Left");
    EXPECT_EQ(at(), "");
    rp::Input::noteRiding();
    tap("Return");
    EXPECT_TRUE(rec->hits.empty());
    engine.runFrame();
    engine.runFrame();
    EXPECT_EQ(at(), "E") << "back where it was once the ride stops";

    // Under a full-screen ad nothing is reached.
    rp::Input::setBlocked(true);
    tap("Return");
    tap("Left");
    rp::Input::setBlocked(false);
    EXPECT_TRUE(rec->hits.empty());
    EXPECT_EQ(at(), "E");
}

}  // namespace
