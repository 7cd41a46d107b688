// Scene files that share templates: a file of templates others include, and objects that are
// copies of a template, placed and with fields set anew.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

// The template file both scenes below include. Each value here differs from what a copy sets over
// it (50 against 70, near 0.5 against 2.0 or 3.0), so a check can tell an inherited value from an
// overridden one. Cam starts inactive for the same reason.
const char* kParts = R"({"templates": {"Cam": {"name": "Cam", "active": false,
    "components": [{"type": "Camera", "fieldOfView": 50}],
    "children": [{"name": "Lens", "components": [{"type": "Camera", "near": 0.5}]}]}}})";

// Gives null both for a null object and for an object without a camera, so a test can ask for a
// child's camera in one step and check the result once before reading fields.
rp::Camera* cameraOf(rp::GameObject* o) { return o ? o->GetComponent<rp::Camera>() : nullptr; }

TEST(SceneTemplates, CopiesTakeTheTemplateWithTheirOwnPlaceAndFields) {
    rp::Engine engine;
    // An include finds its file by the name registered here, so Parts must be registered by the
    // time Level is opened.
    engine.registerSceneText("Parts", kParts);
    // In "set" the first key is a path from the copy's root, with "." for the root itself, then
    // come the component type and the field. A changes its own camera to 70 and Lens's near to
    // 2.0, while B changes only its name and active flag.
    engine.registerSceneText("Level", R"({"include": ["Parts"], "objects": [{"name": "Group", "children": [
        {"template": "Cam", "name": "A", "position": [1, 2, 3],
         "set": {".": {"Camera": {"fieldOfView": 70}}, "Lens": {"Camera": {"near": 2.0}}}},
        {"template": "Cam", "name": "B", "active": true}]}]})");
    ASSERT_TRUE(engine.openScene("Level"));
    rp::GameObject* group = engine.findObject("Group");
    // Stops the test here if a copy was not made, since everything below dereferences both
    // children.
    ASSERT_TRUE(group && group->child(0) && group->child(1));
    rp::GameObject* a = group->child(0);
    rp::GameObject* b = group->child(1);
    EXPECT_EQ(a->name(), "A");
    EXPECT_EQ(b->name(), "B");
    EXPECT_FALSE(a->activeSelf()) << "what the copy does not say comes from the template";
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(a->localPosition(), rp::Vec3(1, 2, 3));
    ASSERT_TRUE(cameraOf(a) && cameraOf(b) && a->child(0) && b->child(0));
    EXPECT_EQ(a->child(0)->name(), "Lens");
    EXPECT_FLOAT_EQ(cameraOf(a)->fieldOfView, 70.0f);
    // The field written "near" in a scene file is nearClip on the component.
    EXPECT_FLOAT_EQ(cameraOf(a->child(0))->nearClip, 2.0f);
    // A field set on one copy reaches neither the template nor the other copy.
    EXPECT_FLOAT_EQ(cameraOf(b)->fieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(cameraOf(b->child(0))->nearClip, 0.5f);
    // An included template is the scene's for Instantiate too.
    auto it = engine.activeScene()->templates.find("Cam");
    ASSERT_NE(it, engine.activeScene()->templates.end());
}

// A template that is a copy of another with parts added, as a level's bike is the bike with
// the level's parts: the additions go after the template's own, where the copy says, and a
// field set on the outer copy reaches into the inner template's children.
TEST(SceneTemplates, ACopyAddsComponentsAndChildrenAndATemplateMayBeACopyItself) {
    rp::Engine engine;
    engine.registerSceneText("Parts", kParts);
    // Two layers of copying: RigCam copies Cam and adds a Light, a Mount and a Cap under Lens,
    // then A copies RigCam. A's "add" names Mount, which exists only through RigCam's own "add",
    // so the inner copy has to be complete before the outer one's paths are looked up.
    engine.registerSceneText("Level", R"({"include": ["Parts"],
        "templates": {"RigCam": {"template": "Cam", "name": "Rig", "add": {
            ".": {"components": [{"type": "Light"}], "children": [{"name": "Mount"}]},
            "Lens": {"children": [{"name": "Cap"}]}}}},
        "objects": [
            {"template": "RigCam", "name": "A", "set": {"Lens": {"Camera": {"near": 3.0}}},
             "add": {"Mount": {"components": [{"type": "Camera", "near": 0.25}]}}},
            {"template": "RigCam", "name": "B"}]})");
    ASSERT_TRUE(engine.openScene("Level"));
    rp::GameObject* a = engine.findObject("A");
    rp::GameObject* b = engine.findObject("B");
    ASSERT_TRUE(a && b);
    // The template's children first, then the added ones; the template's components first too.
    ASSERT_EQ(a->childCount(), 2u);
    EXPECT_EQ(a->child(0)->name(), "Lens");
    EXPECT_EQ(a->child(1)->name(), "Mount");
    // The count is asserted before the list is indexed, and the order matters: Cam's Camera is
    // first, RigCam's Light second.
    ASSERT_EQ(a->components().size(), 2u);
    EXPECT_EQ(a->components()[0]->className(), "Camera");
    EXPECT_EQ(a->components()[1]->className(), "Light");
    // Cap was added inside RigCam, so both copies must have it, found by a path of names from the
    // top object.
    ASSERT_TRUE(engine.findObject("A/Lens/Cap") && engine.findObject("B/Lens/Cap"));
    EXPECT_FLOAT_EQ(cameraOf(a->child(0))->nearClip, 3.0f);
    ASSERT_TRUE(cameraOf(a->child(1)));
    EXPECT_FLOAT_EQ(cameraOf(a->child(1))->nearClip, 0.25f);
    // What one copy adds or sets reaches neither the templates nor the other copy.
    EXPECT_FLOAT_EQ(cameraOf(b->child(0))->nearClip, 0.5f);
    // B's Mount comes from RigCam bare; the camera with near 0.25 belongs to A's Mount alone.
    EXPECT_EQ(cameraOf(b->child(1)), nullptr);
    EXPECT_FALSE(a->activeSelf()) << "what neither copy says comes from the innermost template";
}

TEST(SceneTemplates, ABadIncludeOrCopyIsOneLineAndTheGameStaysWhereItWas) {
    // Each expected line starts with the JSON Pointer of the faulty spot, where a slash inside a
    // key is written ~1, so the key "Lens/Glass" shows as Lens~1Glass. A fault inside an included
    // file carries that file's name after the include's own pointer. A value of the wrong type is
    // reported at its place in the finished copy, under components, not under "set". Loop nests
    // through its child, so its pointer holds eight children/0 steps before the limit stops it;
    // Self never descends, so its error stays at /objects/0/template.
    const struct {
        const char* name;
        std::string text;
        std::string line;  // after "<Bad>: "
    } cases[] = {
        {"a file that is not there", R"({"include": ["Nowhere"]})", "/include/0: no scene file 'Nowhere' to include"},
        {"a path instead of a name", R"({"include": ["../Parts"]})", "/include/0: '../Parts' is not the name of a scene file"},
        {"a name that is a number", R"({"include": [3]})", "/include/0: an included file is named by a string"},
        {"the same file twice", R"({"include": ["Parts", "Parts"]})", "/include/1: 'Parts' is included twice"},
        // Only templates: a file that includes others could include itself.
        {"a file of objects", R"({"include": ["Home"]})", "/include/0: <Home>: /objects: an included file holds templates only"},
        {"a file of includes", R"({"include": ["Chain"]})", "/include/0: <Chain>: /include: an included file holds templates only"},
        {"a name defined twice", R"({"include": ["Parts"], "templates": {"Cam": {"name": "X"}}})",
         "/templates/Cam: template 'Cam' is defined twice"},
        {"a copy of no template", R"({"objects": [{"template": "Nope"}]})", "/objects/0/template: no template named 'Nope'"},
        {"a copy with components of its own", R"({"include": ["Parts"], "objects": [{"template": "Cam", "components": []}]})",
         "/objects/0/components: a copy of a template takes its components and children from it (\"set\" changes fields, "
         "\"add\" adds)"},
        {"additions that are no object", R"({"include": ["Parts"], "objects": [{"template": "Cam", "add": []}]})",
         "/objects/0/add: add is a JSON object of \"CHILD/PATH\": { \"components\": [...], \"children\": [...] }"},
        {"additions to no child", R"({"include": ["Parts"], "objects": [{"template": "Cam", "add": {"Lens/Glass": {"children": []}}}]})",
         "/objects/0/add/Lens~1Glass: template 'Cam' has no child 'Glass' there"},
        {"an addition of a field", R"({"include": ["Parts"], "objects": [{"template": "Cam", "add": {".": {"tag": "X"}}}]})",
         "/objects/0/add/./tag: a copy adds components and children only"},
        {"added children that are no list", R"({"include": ["Parts"], "objects": [{"template": "Cam", "add": {".": {"children": {}}}}]})",
         "/objects/0/add/./children: children are a JSON array"},
        {"a template that is a copy of itself", R"({"templates": {"Self": {"template": "Self"}}, "objects": [{"template": "Self"}]})",
         "/objects/0/template: templates name templates more than 8 deep"},
        {"a field set on no child", R"({"include": ["Parts"], "objects": [{"template": "Cam", "set": {"Lens/Glass": {"Camera": {}}}}]})",
         "/objects/0/set/Lens~1Glass: template 'Cam' has no child 'Glass' there"},
        {"a field set on no component", R"({"include": ["Parts"], "objects": [{"template": "Cam", "set": {".": {"Light": {}}}}]})",
         "/objects/0/set/./Light: no component 'Light' there"},
        {"a field set to nonsense", R"({"include": ["Parts"], "objects": [{"template": "Cam", "set": {".": {"Camera": {"fieldOfView": "wide"}}}}]})",
         "/objects/0/components/0/fieldOfView: expected a number, got \"wide\""},
        {"a template that copies itself", R"({"templates": {"Loop": {"name": "L", "children": [{"template": "Loop"}]}},
                                             "objects": [{"template": "Loop"}]})",
         "/objects/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0/template: "
         "templates name templates more than 8 deep"},
    };
    rp::Engine engine;
    engine.registerSceneText("Parts", kParts);
    // Home has two parts to play: the scene that must stay active, and a file with objects that an
    // include must refuse.
    engine.registerSceneText("Home", R"({"objects": [{"name": "Home"}]})");
    // Refused for having an include at all, though Parts itself is a good file to include.
    engine.registerSceneText("Chain", R"({"include": ["Parts"]})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One engine serves every case, so this relies on a second registration under the same
        // name replacing the first.
        engine.registerSceneText("Bad", c.text);
        // Home is opened again before the capture starts, so each case begins from a known scene
        // and only lines from opening Bad are counted.
        ASSERT_TRUE(engine.openScene("Home"));
        rp::log::Capture capture;
        EXPECT_FALSE(engine.openScene("Bad"));
        // Exactly one line: a fault must neither pass silently nor set off further messages. The
        // assert also guards the index below.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0], "<Bad>: " + c.line);
        EXPECT_EQ(engine.activeSceneName(), "Home");
    }
}

}  // namespace
