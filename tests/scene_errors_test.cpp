// A bad scene file, loaded at once or in the background: one log line naming the file, the
// JSON pointer and the reason, quoting little, and the game stays on the scene it was on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_loader.h"

namespace fs = std::filesystem;

namespace {

// One bad scene file and the log line it must produce. `text` goes to disk byte for byte, and
// `where` is compared exactly unless `prefix` is set.
struct Case {
    const char* name;
    std::string text;
    std::string where;   // the line after "FILE: "
    bool prefix = false;  // `where` is only how the line starts
};

// Builds `depth` arrays inside one another: `nested(2)` gives {"objects": [[]]}.
std::string nested(int depth) { return "{\"objects\": " + std::string(depth, '[') + std::string(depth, ']') + "}"; }

std::vector<Case> cases() {
    const std::string huge(1 << 20, 'x');
    // The first two rows fail at different stages: 1e400 does not fit a double, so parsing itself
    // stops, while 1e39 parses and is then refused by the range check. In the broken JSON row,
    // byte 28 is the second comma, counted from 1, and the pointer names the element that should
    // have begun there. The escape in the last row is decoded by the JSON parser to a real control
    // byte, which the log must show as the text \x1b.
    return {
        {"a number beyond a double", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
         "/objects/0/position/1: number overflow parsing '1e400'"},
        {"a number beyond a float", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
         "/objects/0/position/0: 1e+39 is out of range (at most 1e+06 either way)"},
        {"an absurd scale", R"({"objects": [{"name": "A", "scale": 1e12}]})",
         "/objects/0/scale: 1e+12 is out of range (at most 1000 either way)"},
        {"an absurd size", R"({"objects": [{"name": "A", "components": [{"type": "RectTransform", "offsetMax": [1e300, 5]}]}]})",
         "/objects/0/components/0/offsetMax/0: 1e+300 is out of range (at most 1e+06 either way)"},
        {"an int beyond an int", R"({"objects": [{"name": "A", "components": [{"type": "VehicleSelection", "Vehicle2Price": 10000000000}]}]})",
         "/objects/0/components/0/Vehicle2Price: expected int, got 10000000000, beyond an int"},
        {"a name that is a number", R"({"objects": [{"name": 5}]})", "/objects/0/name: name is a string"},
        {"a binding target that is a number",
         R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": 5, "component": "Button", "method": "x"}]}]}]})",
         "/objects/0/components/0/onClick/0/target: target is a string"},
        {"nesting without end", nested(20000),
         "/objects/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/", true},
        {"broken JSON", R"({"objects": [{"name": "A"},, ]})", "/objects/1: malformed JSON at byte 28"},
        {"a megabyte where a number belongs",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "fontSize": ")" + huge + R"("}]}]})",
         "/objects/0/components/0/fontSize: expected a number, got \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
        {"control bytes in a key", "{\"objects\": [{\"name\": \"A\", \"po\\u001b[31m\": 1}]}",
         "/objects/0/po\\x1b[31m: unknown key"},
    };
}

}  // namespace

TEST(SceneErrors, EveryLoadPathSaysFilePointerAndReasonAndStaysWhereItWas) {
    std::string tmpl = (fs::temp_directory_path() / "scene_errors_XXXXXX").string();
    // `mkdtemp` overwrites the X characters in place, so from here on `tmpl` holds the real
    // directory name.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    rp::EngineConfig cfg;
    cfg.sceneDir = tmpl;
    rp::Engine engine(cfg);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the engine reads it. The same holds for Bad.json below, which each case overwrites.
    std::ofstream(fs::path(tmpl) / "Home.json") << R"({"objects": [{"name": "Home"}]})";
    for (const Case& c : cases()) {
        std::ofstream(fs::path(tmpl) / "Bad.json", std::ios::binary) << c.text;
        const std::string file = engine.sceneFilePath("Bad");
        for (bool background : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", in the background" : ", at once"));
            // Going back to Home before the capture starts gives both load paths the same starting
            // scene and keeps this load out of the counted lines.
            ASSERT_TRUE(engine.openScene("Home"));
            rp::log::Capture capture;
            if (background) {
                auto load = engine.loadSceneAsync("Bad");
                load->allowSceneActivation = true;
                // The frame limit makes a load that never finishes fail the check below instead of
                // hanging the test. A failed load must still report that it is done.
                for (int n = 0; n < 50 && !load->isDone(); ++n) engine.runFrame();
                EXPECT_TRUE(load->isDone());
            } else {
                EXPECT_FALSE(engine.openScene("Bad"));
            }
            auto lines = capture.lines();
            // This has to be an ASSERT, since `lines[0]` is read next and an empty log would have
            // no such element.
            ASSERT_EQ(lines.size(), 1u);
            const std::string want = file + ": " + c.where;
            if (c.prefix)
                EXPECT_EQ(lines[0].substr(0, want.size()), want);
            else
                EXPECT_EQ(lines[0], want);
            // The bound matters for the megabyte string and the 20000 nested arrays, where quoting
            // the value or the pointer in full would flood the log.
            EXPECT_LT(lines[0].size(), 500u);
            EXPECT_EQ(engine.activeSceneName(), "Home");
            EXPECT_NE(engine.findObject("Home"), nullptr);
        }
    }
    fs::remove_all(tmpl);
}
