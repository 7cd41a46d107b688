// The script language, the runner's commands and targets, the module hooks and the seeded
// random numbers. The runner is driven against a tiny scene built from text, with a probe
// component whose fields and methods the commands reach by name.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>

#include "app/app_hooks.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "tests/engine_fixture.h"

namespace {

using rp::automation::Result;

// ---- fixture component --------------------------------------------------------------------

struct ProbeSlot {
    // Reached from scripts through the list that holds it, as in AutoProbe.slots[0].value.
    int value = 0;
    std::string label;
};
// Binds the names that scene text and script paths use to the members. The strings are what kScene
// and the commands below spell out, so changing one breaks them even though the code still
// compiles.
void reflectProbeSlot(rp::RecordBuilder<ProbeSlot>& r) {
    r.field("value", &ProbeSlot::value).field("label", &ProbeSlot::label);
}
RP_RECORD(ProbeSlot, reflectProbeSlot)

class AutoProbe : public rp::Component {
public:
    // Everything the commands reach by name is listed here, with one sample of each kind they must
    // tell apart: scalars, references to an object and to a component, lists of references and of
    // records, a vector, a static, and methods with no argument or with one int, string or float.
    // A member left out cannot be found by name.
    static void Reflect(rp::ClassBuilder<AutoProbe>& c) {
        c.field("count", &AutoProbe::count)
            .field("speed", &AutoProbe::speed)
            .field("flag", &AutoProbe::flag)
            .field("label", &AutoProbe::label)
            .field("target", &AutoProbe::target)
            .field("caption", &AutoProbe::caption)
            .field("items", &AutoProbe::items)
            .field("slots", &AutoProbe::slots)
            .field("position", &AutoProbe::position)
            .state("seenInUpdate", &AutoProbe::seenInUpdate)
            .staticField("shared", &AutoProbe::shared)
            .method("Bump", &AutoProbe::Bump)
            .method("Add", &AutoProbe::Add)
            .method("Say", &AutoProbe::Say)
            .method("Scale", &AutoProbe::Scale)
            .method("GoTo", &AutoProbe::GoTo)
            .method("Quit", &AutoProbe::Quit);
    }
    int count = 0;
    // 1.5 is exact in binary, so the printed value and the tolerance checks do not depend on
    // rounding.
    float speed = 1.5f;
    bool flag = false;
    std::string label = "start";
    rp::Ref<rp::GameObject> target;
    // Refers to a component, not an object. As a target it stands for the object that carries the
    // component.
    rp::Ref<rp::Text> caption;
    std::vector<rp::Ref<rp::GameObject>> items;
    std::vector<ProbeSlot> slots;
    rp::Vec3 position{0.0f};
    // -1 until the first Update, a value that count does not take in these tests, so "not updated
    // yet" can be told from "saw 0".
    int seenInUpdate = -1;
    // One value for the whole process. It outlives the scene and the fixture, so a test that
    // writes it has to put 7 back.
    static int shared;

    // Copies count as it stands at this point of the frame, which lets a test see whether a
    // command took effect before or after the updates.
    void Update() override { seenInUpdate = count; }
    void Bump() { ++count; }
    void Add(int n) { count += n; }
    void Say(std::string s) { rp::log::line(s); }
    void Scale(float f) { speed *= f; }
    // Starts an asynchronous load and lets it switch scenes when ready. A script follows this call
    // with wait-scene.
    void GoTo(std::string scene) { rp::SceneManager::LoadSceneAsync(scene)->allowSceneActivation = true; }
    void Quit() { rp::Engine::current().quit(); }
};
int AutoProbe::shared = 7;
RP_COMPONENT(AutoProbe)

// Marks its first frame, so a test can tell whether a scene has had a whole frame.
class AutoStarted : public rp::Component {
public:
    // Scripts would know this as "started", not by the member's own name.
    static void Reflect(rp::ClassBuilder<AutoStarted>& c) { c.state("started", &AutoStarted::startedFlag); }
    bool startedFlag = false;
    void Start() override { startedFlag = true; }
};
RP_COMPONENT(AutoStarted)

// Canvas/Panel holds two children named "Play"; only the second has an "Icon", so a path
// through it must try both.
constexpr const char* kScene = R"({
  "objects": [
    { "name": "Canvas", "children": [
      { "name": "Panel", "children": [
        { "name": "Play" },
        { "name": "Play", "children": [ { "name": "Icon" } ] }
      ] },
      { "name": "Title", "components": [ { "type": "Text", "text": "Hello world" } ] },
      { "name": "Hidden", "active": false, "children": [ { "name": "Inner" } ] }
    ] },
    { "name": "Probe", "components": [ { "type": "AutoProbe",
        "target": "@Canvas/Panel", "caption": "@Canvas/Title",
        "items": [ "@Canvas/Title", "@Canvas/Panel" ],
        "slots": [ { "value": 3, "label": "first slot" } ] } ] },
    { "name": "Untargeted", "components": [ { "type": "AutoStarted" } ] }
  ]
})";

// Has an AutoStarted of its own, whose flag begins false. Finding it true after a switch therefore
// shows that this scene ran its first frame, not the scene before it.
constexpr const char* kOtherScene = R"({
  "objects": [ { "name": "Other", "components": [ { "type": "AutoStarted" } ] } ]
})";

// The app's input step: each frame starts with the per-frame input cleared.
struct InputFrames : rp::EngineModule {
    void beginFrame() override { rp::Input::beginFrame(); }
};

// Each test gets a new engine, preference store, runner and pair of output streams, with the probe
// scene already open. The order of the members matters: they are destroyed from last to first, so
// the runner goes before the engine it works on, and the engine before the module and the store.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addModule(&inputFrames);
        // Installed before the scene opens, so anything that reads preferences from then on uses
        // the in-memory store of this test.
        rp::PlayerPrefs::setStore(store.get());
        engine.registerSceneText("Probe Scene", kScene);
        engine.registerSceneText("Other", kOtherScene);
        ASSERT_TRUE(engine.openScene("Probe Scene"));
        probe = engine.findComponent<AutoProbe>();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // probe without checking it.
        ASSERT_NE(probe, nullptr);
    }
    // The store is detached here because the fixture's members are destroyed after TearDown, and
    // the global pointer would otherwise outlive what it points to.
    void TearDown() override { rp::PlayerPrefs::setStore(nullptr); }

    Result exec(std::initializer_list<std::string> words) { return runner.execute(words); }
    // Parses text that is expected to be well formed. If it is not, the failure is recorded and an
    // empty script returned, so the caller carries on without touching an empty optional. The name
    // "t.rps" is what shows up in the error lines checked below.
    static rp::automation::Script script(const std::string& text) {
        int line = 0;
        std::string why;
        auto s = rp::automation::parseScript("t.rps", text, &line, &why);
        EXPECT_TRUE(s) << why;
        return s.value_or(rp::automation::Script{});
    }

    FreshProcess fresh;
    std::unique_ptr<rp::PrefStore> store = rp::PrefStore::openInMemory();
    InputFrames inputFrames;
    rp::Engine engine;
    std::ostringstream out, err;
    // Printed values go to out and failure lines to err, so a test can check the one without the
    // other.
    rp::automation::Runner runner{engine, {}, &out, &err};
    // Belongs to the open scene, not to the fixture. The test that moves to another scene does not
    // use it afterwards.
    AutoProbe* probe = nullptr;
};

// ---- words ----------------------------------------------------------------------------------

TEST(ScriptWords, SplitsQuotesEscapesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Most rows are raw strings, so their backslashes are the script's own, whereas the tab in the
    // second row and the carriage return in the last are real characters. A # starts a comment
    // only where a word could start: in "Panel/#0" it is part of the word. Outside quotes a
    // backslash is an ordinary character.
    const Case cases[] = {
        {"frames 3", {"frames", "3"}},
        {"  call \t A.B   ", {"call", "A.B"}},
        {R"(expect-text Canvas/Title "Hello world")", {"expect-text", "Canvas/Title", "Hello world"}},
        {R"(x "say \"hi\" \\ there")", {"x", R"(say "hi" \ there)"}},
        {R"(click "gui:Request\nBanner")", {"click", "gui:Request\nBanner"}},
        {"click Panel/#0   # the first child", {"click", "Panel/#0"}},
        {"# only a comment", {}},
        {"", {}},
        {R"(set-field A.s "")", {"set-field", "A.s", ""}},
        {R"(x "# not a comment")", {"x", "# not a comment"}},
        {R"(x back\slash)", {"x", R"(back\slash)"}},
        {"x y\r", {"x", "y"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string why;
        // The split has to succeed before the words are worth comparing, and the reason is shown
        // if it does not.
        ASSERT_TRUE(rp::automation::splitWords(c.line, words, &why)) << c.line << ": " << why;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptWords, RefusesMalformedLines) {
    // Two lines leave the quote open, one of them because its last quote is escaped. One uses an
    // escape that is not known. The last two run a quoted part into an unquoted one, which is
    // refused rather than joined.
    const char* bad[] = {
        R"(x "unterminated)",
        R"(x "ends in a backslash\)",
        R"(x "unknown \t escape")",
        R"(x ab"cd")",
        R"(x "ab"cd)",
    };
    for (const char* line : bad) {
        std::vector<std::string> words;
        std::string why;
        EXPECT_FALSE(rp::automation::splitWords(line, words, &why)) << line;
        EXPECT_FALSE(why.empty()) << line;
    }
}

TEST(ScriptWords, ParseKeepsLineNumbersAndReportsTheBadLine) {
    int bad = 0;
    std::string why;
    auto s = rp::automation::parseScript("s.rps", "# header\r\n\nframes 1\r\n  # note\nadvance 2\n", &bad, &why);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->lines.size(), 2u);
    EXPECT_EQ(s->lines[0].number, 3);
    EXPECT_EQ(s->lines[1].number, 5);
    EXPECT_EQ(s->lines[1].words, (std::vector<std::string>{"advance", "2"}));

    EXPECT_FALSE(rp::automation::parseScript("s.rps", "frames 1\n\nexpect-text A \"open\n", &bad, &why));
    EXPECT_EQ(bad, 3);
}

TEST(ScriptWords, QuotedWordsReadBackTheSame) {
    for (std::string s : {"plain", "", "two words", "say \"hi\"", "#hash", "a\nb", "back\\slash", "tab\there"}) {
        std::vector<std::string> words;
        // The quoted form is put behind another word and split again, which is how it would be
        // read in a script.
        std::string line = "w " + rp::automation::quoteWord(s);
        ASSERT_TRUE(rp::automation::splitWords(line, words, nullptr)) << line;
        // Two words even for the empty string. Left unquoted it would vanish and only "w" would be
        // found.
        ASSERT_EQ(words.size(), 2u) << line;
        EXPECT_EQ(words[1], s) << line;
    }
    EXPECT_EQ(rp::automation::quoteWord("plain"), "plain");
}

TEST(ScriptWords, UnreadableFileIsLineZero) {
    // Starts at -1 so that the 0 must have been written by the loader and is not just the initial
    // value.
    int bad = -1;
    std::string why;
    EXPECT_FALSE(rp::automation::loadScript("/nonexistent/dir/x.rps", &bad, &why));
    EXPECT_EQ(bad, 0);
}

// ---- targets --------------------------------------------------------------------------------

TEST_F(RunnerTest, ResolvesObjectPathsAndFieldTargets) {
    struct Case {
        const char* word;
        const char* expectPath;
    };
    // #N picks a child by its place, counted from 0 and including inactive ones, so Canvas/#2/#0
    // passes through Hidden to Inner. A field that holds a reference can begin a path: items[1] is
    // Canvas/Panel, and the rest of the word is looked up below it.
    const Case cases[] = {
        {"Canvas/Panel/Play", "Canvas/Panel/Play"},
        {"Canvas/Panel/Play/Icon", "Canvas/Panel/Play/Icon"},  // the second "Play"
        {"Canvas/#2/#0", "Canvas/Hidden/Inner"},
        {"AutoProbe.target", "Canvas/Panel"},
        {"AutoProbe.target/#1/Icon", "Canvas/Panel/Play/Icon"},
        {"AutoProbe.caption", "Canvas/Title"},  // a component reference: its object
        {"AutoProbe.items[1]/Play", "Canvas/Panel/Play"},
    };
    for (const Case& c : cases) {
        std::string why;
        rp::GameObject* g = runner.resolveTarget(c.word, &why);
        // Must stop here on failure, as the next line reads the path through the pointer.
        ASSERT_NE(g, nullptr) << c.word << ": " << why;
        EXPECT_EQ(g->path(), c.expectPath) << c.word;
    }
    // The second "Play" really is the one with the icon.
    EXPECT_EQ(runner.resolveTarget("Canvas/Panel/Play/Icon", nullptr)->parent(),
              engine.findObject("Canvas/Panel")->child(1));
}

TEST_F(RunnerTest, ReachesPersistentObjects) {
    rp::GameObject* keeper = engine.createObject("Keeper");
    // Marks the object to be kept when scenes change. The frame that follows has run before the
    // lookup, which must find the object by its plain name although it is not part of the scene
    // text.
    keeper->DontDestroyOnLoad();
    engine.runFrame();
    EXPECT_EQ(runner.resolveTarget("Keeper", nullptr), keeper);
}

TEST_F(RunnerTest, ExplainsTargetsThatNameNothing) {
    struct Case {
        const char* word;
        const char* inWhy;
    };
    // The second column is a part of the reason given, not the whole of it. "index below 2" comes
    // from the two items in kScene. The int and the list are found but refused, because neither
    // leads to a single object.
    const Case cases[] = {
        {"Canvas/Panel/Nope", "no child \"Nope\" under \"Canvas/Panel\""},
        {"Nowhere", "expected an object \"Nowhere\""},
        {"Canvas//Panel", "empty"},
        {"Canvas/#9", "no child \"#9\""},
        {"AutoProbe.items[5]", "index below 2"},
        {"AutoProbe.count", "refer to an object, found int"},
        {"AutoProbe.items", "refer to an object, found list"},
        {"AutoProbe.nothing", "none named \"nothing\""},
        {"gui:Play", "only click"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(runner.resolveTarget(c.word, &why), nullptr) << c.word;
        EXPECT_NE(why.find(c.inWhy), std::string::npos) << c.word << ": " << why;
    }
}

TEST_F(RunnerTest, EmptyReferenceIsAnErrorNotACrash) {
    // An empty reference has no object to look below, so the path after it must be refused with a
    // reason.
    probe->target = nullptr;
    std::string why;
    EXPECT_EQ(runner.resolveTarget("AutoProbe.target/Play", &why), nullptr);
    EXPECT_NE(why.find("empty"), std::string::npos) << why;
    // A destroyed target reads as empty too.
    engine.findObject("Canvas/Title")->Destroy();
    // The frame lets the destruction take its course. The reference itself was not cleared by the
    // test, and must still read as empty afterwards.
    engine.runFrame();
    EXPECT_EQ(runner.resolveTarget("AutoProbe.caption", &why), nullptr);
}

// ---- checks ---------------------------------------------------------------------------------

TEST_F(RunnerTest, ExpectationsHoldFailOrCannotRun) {
    // One preference of each type. The last has a number for its key and a value with a space in
    // it, neither of which may be mistaken for anything but a string.
    rp::PlayerPrefs::SetInt("Level", 3);
    rp::PlayerPrefs::SetFloat("Volume", 0.25f);
    rp::PlayerPrefs::SetString("1", "1 0");
    struct Case {
        std::vector<std::string> words;
        Result::Kind kind;
        // Not compared for rows that are expected to succeed.
        const char* message;  // for failures and errors: part of it
    };
    // Failed means the check was made and the answer was different. Error means it could not be
    // made at all, for want of an object, a class or a readable argument. Floats are compared with
    // a tolerance: against 1.5, a difference of 0.00009 passes and 0.0002 does not. Preferences
    // must match in type as well, so an int 3 is not a float 3.
    const Case cases[] = {
        {{"expect-scene", "Probe Scene"}, Result::Ok, ""},
        {{"expect-scene", "Main Menu"}, Result::Failed, R"(expected scene "Main Menu", found "Probe Scene")"},
        {{"expect-active", "Canvas/Hidden/Inner", "false"}, Result::Ok, ""},
        {{"expect-active", "Canvas/Title", "false"}, Result::Failed, "expected Canvas/Title inactive, found active"},
        {{"expect-active", "Canvas/Title", "maybe"}, Result::Error, "true or false"},
        {{"expect-active", "Canvas/Gone", "true"}, Result::Error, "Canvas/Gone"},
        {{"expect-text", "AutoProbe.caption", "Hello world"}, Result::Ok, ""},
        {{"expect-text", "Canvas/Title", "Hello"}, Result::Failed,
         R"(expected text "Hello" at Canvas/Title, found "Hello world")"},
        {{"expect-text", "Canvas/Panel", "x"}, Result::Error, "expected a Text on Canvas/Panel"},
        {{"expect-field", "AutoProbe.count", "0"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.count", "1"}, Result::Failed, "expected AutoProbe.count 1, found 0"},
        {{"expect-field", "AutoProbe.count", "one"}, Result::Error, "expected an int"},
        {{"expect-field", "AutoProbe.speed", "1.50009"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.speed", "1.5002"}, Result::Failed, "found 1.5"},
        {{"expect-field", "AutoProbe.flag", "false"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.flag", "no"}, Result::Error, "true or false"},
        {{"expect-field", "AutoProbe.label", "start"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.label", "Start"}, Result::Failed, R"(expected AutoProbe.label "Start", found "start")"},
        {{"expect-field", "AutoProbe.slots[0].label", "first slot"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.slots[0].value", "3"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.shared", "7"}, Result::Ok, ""},
        {{"expect-field", "AutoProbe.position", "0"}, Result::Error, "scalar"},
        {{"expect-field", "Nope.count", "0"}, Result::Error, "no class \"Nope\""},
        {{"expect-field", "AutoStartedNope", "0"}, Result::Error, "COMPONENT.FIELD"},
        {{"expect-pref", "int", "Level", "3"}, Result::Ok, ""},
        {{"expect-pref", "int", "Level", "4"}, Result::Failed, "expected int Level 4, found int Level 3"},
        {{"expect-pref", "float", "Level", "3"}, Result::Failed, "expected float Level 3, found int Level 3"},
        {{"expect-pref", "float", "Volume", "0.25005"}, Result::Ok, ""},
        {{"expect-pref", "string", "1", "1 0"}, Result::Ok, ""},
        {{"expect-pref", "string", "Missing", ""}, Result::Failed, R"(found no key "Missing")"},
        {{"expect-pref", "double", "Level", "3"}, Result::Error, "int, float or string"},
        {{"expect-pref", "int", "Level", "3.0"}, Result::Error, "expected an int"},
        {{"expect-no-pref", "Missing"}, Result::Ok, ""},
        {{"expect-no-pref", "Level"}, Result::Failed, R"(expected no key "Level", found int Level 3)"},
        {{"expect-scene"}, Result::Error, R"(expected "expect-scene NAME", found 0 arguments)"},
        {{"no-such-command"}, Result::Error, R"(expected a command, found "no-such-command")"},
    };
    for (const Case& c : cases) {
        Result r = runner.execute(c.words);
        std::string line;
        // Joins the words back into one line, so a failing row can be recognised in the output.
        for (auto& w : c.words) line += w + " ";
        EXPECT_EQ(r.kind, c.kind) << line << "-> " << r.message;
        if (c.kind != Result::Ok) {
            EXPECT_NE(r.message.find(c.message), std::string::npos) << line << "-> " << r.message;
        }
    }
    EXPECT_EQ(engine.frameCount(), 0) << "checks run no frames";
}

TEST_F(RunnerTest, ExpectLogMovesForwardThroughTheLines) {
    rp::log::line("A");
    rp::log::line("B");
    rp::log::line("A");
    // Finding a line moves the cursor past it. After this the search starts at the third line,
    // which is the second A.
    EXPECT_EQ(exec({"expect-log", "B"}).kind, Result::Ok);
    EXPECT_EQ(exec({"expect-no-log", "B"}).kind, Result::Ok) << "B is behind the cursor now";
    // The remaining A makes this fail, but the cursor stays where it was, so the next command can
    // still find that same line.
    EXPECT_EQ(exec({"expect-no-log", "A"}).kind, Result::Failed);
    EXPECT_EQ(exec({"expect-log", "A"}).kind, Result::Ok) << "the A after B";
    Result again = exec({"expect-log", "A"});
    EXPECT_EQ(again.kind, Result::Failed);
    // The message names the last line matched, so a reader knows from where the search began.
    EXPECT_EQ(again.message, R"(expected log line "A" after "A", found none)");
    // Lines logged by the game while commands run count too.
    EXPECT_EQ(exec({"call", "AutoProbe.Say", "from the game"}).kind, Result::Ok);
    EXPECT_EQ(exec({"expect-log", "from the game"}).kind, Result::Ok);
}

TEST_F(RunnerTest, PrintsFieldsAndPrefsAsNameEqualsValue) {
    rp::PlayerPrefs::SetString("GameOver", "Level Complete");
    EXPECT_EQ(exec({"print-field", "AutoProbe.speed"}).kind, Result::Ok);
    EXPECT_EQ(exec({"print-field", "AutoProbe.label"}).kind, Result::Ok);
    EXPECT_EQ(exec({"print-pref", "string", "GameOver"}).kind, Result::Ok);
    EXPECT_EQ(exec({"print-pref", "int", "Missing"}).kind, Result::Ok);
    // A string field is printed bare and a string preference in quotes. An int preference that is
    // not in the store prints as 0 and is not an error.
    EXPECT_EQ(out.str(), "AutoProbe.speed = 1.5\nAutoProbe.label = start\nGameOver = \"Level Complete\"\nMissing = 0\n");
}

TEST_F(RunnerTest, PrintsWorldPositionsOfTargets) {
    engine.findObject("Canvas")->setPosition({1.0f, 2.0f, 3.0f});
    // A local position, relative to Canvas. With no rotation or scale set, the two add up: 1 +
    // 0.5, 2 - 2 and 3 + 0.25 give the 1.5 0 3.25 expected below, under whichever name the script
    // used.
    engine.findObject("Canvas/Panel")->setLocalPosition({0.5f, -2.0f, 0.25f});
    EXPECT_EQ(exec({"print-position", "Canvas/Panel"}).kind, Result::Ok);
    EXPECT_EQ(exec({"print-position", "AutoProbe.target"}).kind, Result::Ok);
    EXPECT_EQ(out.str(), "Canvas/Panel = 1.5 0 3.25\nAutoProbe.target = 1.5 0 3.25\n");
    EXPECT_EQ(exec({"print-position", "Canvas/Nothing"}).kind, Result::Error);
    // A missing argument makes the whole script end with status 2, the status for a command that
    // cannot run.
    EXPECT_EQ(runner.run(script("print-position\n")), 2);
}

// ---- acting ---------------------------------------------------------------------------------

TEST_F(RunnerTest, ActingCommandsRunInOneFrameBeforeTheUpdates) {
    engine.runFrame();  // the probe's first frame is behind us
    long before = engine.frameCount();
    ASSERT_EQ(exec({"call", "AutoProbe.Bump"}).kind, Result::Ok);
    // An acting command runs exactly one frame by itself, so two commands in a row are seen by two
    // separate updates.
    EXPECT_EQ(engine.frameCount(), before + 1);
    EXPECT_EQ(probe->count, 1);
    EXPECT_EQ(probe->seenInUpdate, 1) << "the call ran in the input phase, before Update";

    ASSERT_EQ(exec({"set-field", "AutoProbe.count", "41"}).kind, Result::Ok);
    // The write is seen by the Update of the same frame, which proves that it came first.
    EXPECT_EQ(probe->seenInUpdate, 41);
    EXPECT_EQ(engine.frameCount(), before + 2);
}

TEST_F(RunnerTest, CallPassesItsArgumentAndRefusesBadOnes) {
    struct Case {
        std::vector<std::string> words;
        Result::Kind kind;
        const char* inMessage;
    };
    // Two rows succeed: Add makes count 5, and Scale turns 1.5 into 3. In the others the class,
    // the method or the argument is wrong. Button is a known class with no instance in the scene,
    // which gives a different reason from a class that does not exist.
    const Case cases[] = {
        {{"call", "AutoProbe.Add", "5"}, Result::Ok, ""},
        {{"call", "AutoProbe.Scale", "2"}, Result::Ok, ""},
        {{"call", "AutoProbe.Add", "five"}, Result::Error, "'five' is not an int"},
        {{"call", "AutoProbe.Add"}, Result::Error, "expected an argument"},
        {{"call", "AutoProbe.Bump", "1"}, Result::Error, "expected no argument"},
        {{"call", "AutoProbe.Missing"}, Result::Error, "none named \"Missing\""},
        {{"call", "NoClass.Bump"}, Result::Error, "no class \"NoClass\""},
        {{"call", "AutoProbe"}, Result::Error, "COMPONENT.METHOD"},
        {{"call", "Button.Press"}, Result::Error, "expected a Button in the loaded scenes, found none"},
    };
    long before = engine.frameCount();
    for (const Case& c : cases) {
        Result r = runner.execute(c.words);
        EXPECT_EQ(r.kind, c.kind) << c.words[1] << " -> " << r.message;
        // Rows that succeed carry an empty text, which is found in any message.
        EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << r.message;
    }
    EXPECT_EQ(probe->count, 5);
    EXPECT_FLOAT_EQ(probe->speed, 3.0f);
    // One frame for each of the two calls that went through.
    EXPECT_EQ(engine.frameCount(), before + 2) << "refused calls run no frame";
}

TEST_F(RunnerTest, SetFieldWritesScalarsOnly) {
    EXPECT_EQ(exec({"set-field", "AutoProbe.flag", "true"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-field", "AutoProbe.label", "two words"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-field", "AutoProbe.slots[0].value", "9"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-field", "AutoProbe.shared", "8"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-field", "AutoProbe.speed", "fast"}).kind, Result::Error);
    // Reads as a float, yet is refused because it is not finite. The check further down shows that
    // speed kept its old value.
    EXPECT_EQ(exec({"set-field", "AutoProbe.speed", "inf"}).kind, Result::Error);
    EXPECT_EQ(exec({"set-field", "AutoProbe.target", "x"}).kind, Result::Error);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->label, "two words");
    EXPECT_EQ(probe->slots[0].value, 9);
    EXPECT_EQ(AutoProbe::shared, 8);
    EXPECT_FLOAT_EQ(probe->speed, 1.5f);
    // The static outlives this test, and another one expects to find 7.
    AutoProbe::shared = 7;
}

TEST_F(RunnerTest, SetPrefWritesTheStoreWithItsType) {
    EXPECT_EQ(exec({"set-pref", "int", "Vehicle", "2"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-pref", "float", "Vol", "0.5"}).kind, Result::Ok);
    EXPECT_EQ(exec({"set-pref", "string", "Name", "a b"}).kind, Result::Ok);
    // Refused both times, for the value and then for the type. The 2 read back below shows that
    // neither attempt touched what was stored.
    EXPECT_EQ(exec({"set-pref", "int", "Vehicle", "2.5"}).kind, Result::Error);
    EXPECT_EQ(exec({"set-pref", "bool", "Vehicle", "1"}).kind, Result::Error);
    // Read from the store object itself, not through the global functions, so the command must
    // have written to the store that the fixture installed.
    EXPECT_EQ(store->GetInt("Vehicle"), 2);
    EXPECT_FLOAT_EQ(store->GetFloat("Vol"), 0.5f);
    EXPECT_EQ(store->GetString("Name"), "a b");
}

TEST_F(RunnerTest, KeysAndDriveReachTheInput) {
    // Key names are matched without regard to case: pressed as "a", read and released as "A".
    EXPECT_EQ(exec({"key", "a", "down"}).kind, Result::Ok);
    EXPECT_TRUE(rp::Input::GetKey("A"));
    EXPECT_EQ(exec({"key", "A", "up"}).kind, Result::Ok);
    EXPECT_FALSE(rp::Input::GetKey("A"));
    EXPECT_EQ(exec({"key", "F1", "down"}).kind, Result::Error);
    EXPECT_EQ(exec({"key", "Space", "pressed"}).kind, Result::Error);

    EXPECT_EQ(exec({"drive", "1", "-0.5"}).kind, Result::Ok);
    EXPECT_FLOAT_EQ(rp::Input::drive().throttle, 1.0f);
    EXPECT_FLOAT_EQ(rp::Input::drive().steer, -0.5f);
    // Throttle and steering must be numbers from -1 to 1. A value outside that range is refused,
    // not clamped.
    EXPECT_EQ(exec({"drive", "1.5", "0"}).kind, Result::Error);
    EXPECT_EQ(exec({"drive", "0", "nan"}).kind, Result::Error);
    EXPECT_FLOAT_EQ(rp::Input::drive().throttle, 1.0f) << "a refused drive changes nothing";
}

// ---- time -----------------------------------------------------------------------------------

TEST_F(RunnerTest, FramesAndAdvanceCountFrameTime) {
    engine.setFrameTime(0.01);
    EXPECT_EQ(exec({"frames", "3"}).kind, Result::Ok);
    // No frame had run before, so the count is simply the number asked for.
    EXPECT_EQ(engine.frameCount(), 3);
    // 0.01 is no float: five of them sum to a hair under 0.05, and that must still be enough.
    EXPECT_EQ(exec({"advance", "0.05"}).kind, Result::Ok);
    // 3 frames from before and 5 of 0.01 s each. Comparing the plain sum with 0.05 would have run
    // a sixth.
    EXPECT_EQ(engine.frameCount(), 8);
    EXPECT_EQ(exec({"advance", "0"}).kind, Result::Ok);
    EXPECT_EQ(engine.frameCount(), 8);
    EXPECT_EQ(exec({"frames", "-1"}).kind, Result::Error);
    EXPECT_EQ(exec({"advance", "soon"}).kind, Result::Error);
}

TEST_F(RunnerTest, WaitSceneWaitsForAWholeFrameOfTheScene) {
    ASSERT_EQ(exec({"call", "AutoProbe.GoTo", "Other"}).kind, Result::Ok);
    // The second argument is the longest wait in seconds. The command returns only after the new
    // scene has had a complete frame, not as soon as its name is the current one.
    ASSERT_EQ(exec({"wait-scene", "Other", "1"}).kind, Result::Ok);
    // Looked up afresh, because the one found in the first scene would prove nothing about this
    // one.
    auto* started = engine.findComponent<AutoStarted>();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->startedFlag) << "the scene's first-frame step had run";
    long at = engine.frameCount();
    EXPECT_EQ(exec({"wait-scene", "Other"}).kind, Result::Ok);
    EXPECT_EQ(engine.frameCount(), at) << "already there: no frame";
}

TEST_F(RunnerTest, WaitSceneGivesUpAfterItsLimit) {
    Result r = exec({"wait-scene", "Never", "0.5"});
    EXPECT_EQ(r.kind, Result::Failed);
    EXPECT_EQ(r.message, R"(expected scene "Never" within 0.5 s, found "Probe Scene")");
    // Measured on the unscaled clock. The tolerance allows for a wait that ends with a frame and
    // not exactly at the limit.
    EXPECT_NEAR(engine.unscaledTime(), 0.5, 0.02);
}

TEST_F(RunnerTest, NothingRunsFramesAfterTheGameQuits) {
    ASSERT_EQ(exec({"call", "AutoProbe.Quit"}).kind, Result::Ok);
    long at = engine.frameCount();
    // An error, not a failed check: with the game over, no frame can be run at all. Waiting for a
    // scene is refused for the same reason, while commands that only look still work.
    EXPECT_EQ(exec({"frames", "1"}).kind, Result::Error);
    EXPECT_EQ(exec({"wait-scene", "Other"}).kind, Result::Error);
    EXPECT_EQ(exec({"expect-scene", "Probe Scene"}).kind, Result::Ok) << "checks still work";
    EXPECT_EQ(engine.frameCount(), at);
}

// ---- whole scripts --------------------------------------------------------------------------

TEST_F(RunnerTest, ScriptStatusAndFailureLine) {
    EXPECT_EQ(runner.run(script("frames 1\nexpect-scene \"Probe Scene\"\n")), 0);
    EXPECT_EQ(err.str(), "");

    EXPECT_EQ(runner.run(script("# c\nexpect-field AutoProbe.count 0\n\nexpect-field AutoProbe.count 2\nframes 1\n")), 1);
    EXPECT_EQ(err.str(), "t.rps:4: expected AutoProbe.count 2, found 0\n");
}

TEST_F(RunnerTest, BadWordsAreFoundBeforeAnyFrameRuns) {
    EXPECT_EQ(runner.run(script("frames 5\nadvance 1\nteleport Bike\n")), 2);
    EXPECT_EQ(err.str(), "t.rps:3: expected a command, found \"teleport\"\n");
    // Cleared so that the next comparison sees the message of the second script alone.
    err.str("");
    EXPECT_EQ(runner.run(script("frames 5\nframes 1 2\n")), 2);
    EXPECT_EQ(err.str(), "t.rps:2: expected \"frames N\", found 2 arguments\n");
    EXPECT_EQ(engine.frameCount(), 0);
}

TEST_F(RunnerTest, RegisteredCommandsGetTheContext) {
    rp::automation::registerCommand("auto-test-where", [](rp::automation::Context& ctx, const std::vector<std::string>& a) {
        std::string why;
        // The list holds the arguments without the command's own name, so the target is at 0. The
        // at() call throws if a script gives none, and both scripts below give one.
        rp::GameObject* g = ctx.resolveTarget(a.at(0), &why);
        if (!g) return Result::error(why);
        // A command may run frames through its context, and the engine counts them like any
        // others.
        ctx.runFrame();
        ctx.print(g->path());
        return Result::ok();
    });
    EXPECT_EQ(runner.run(script("auto-test-where AutoProbe.items[0]\n")), 0);
    EXPECT_EQ(out.str(), "Canvas/Title\n");
    EXPECT_EQ(engine.frameCount(), 1);
    // The error returned by the command becomes status 2, the same as for a built-in one.
    EXPECT_EQ(runner.run(script("auto-test-where Canvas/Nope\n")), 2);
}

// ---- module hooks ---------------------------------------------------------------------------

class RecordingModule : public rp::EngineModule {
public:
    // The list is held by reference and must outlive the module. The names of the parameter and
    // the member are the same; in the initialiser the outer one is the member.
    RecordingModule(std::string n, std::vector<std::string>& calls) : name(std::move(n)), calls(calls) {}
    // One entry a frame, so the order of the entries is the order in which the engine calls its
    // modules.
    void beginFrame() override { calls.push_back(name); }
    std::string name;
    std::vector<std::string>& calls;
};

// At file level because the factories capture no list, and FakeWindow writes to it as well. It
// keeps its entries between blocks, so it is cleared before each frame whose order is checked.
std::vector<std::string> gCalls;

class FakeWindow : public rp::EngineModule, public rp::FramePacer {
public:
    double measureFrame() override { return 0.05; }
    void beginFrame() override { gCalls.push_back("window"); }
};

using AppHooks = EngineFixture;

TEST_F(AppHooks, ModulesAreMadeInTheirListedOrderAndWindowOnlyOnesWaitForAWindow) {
    // Returns a factory that keeps the pointer to the name, which is why it is given literals:
    // they last for the whole program.
    auto make = [](const char* name) {
        return [name](const rp::app::AppOptions&) { return std::make_unique<RecordingModule>(name, gCalls); };
    };
    // The names are out of alphabetical order, so sorting them would be noticed. The first flag is
    // set on the entries that a plain headless run leaves out, and the second on the window alone.
    // The factory of "test-absent" returns null, which leaves that module out without making
    // creation fail.
    const std::vector<rp::app::ModuleSpec> modules = {
        {"window", true, true, [](const rp::app::AppOptions&) { return std::make_unique<FakeWindow>(); }},
        {"test-b", false, false, make("test-b")},
        {"test-a", false, false, make("test-a")},
        {"test-drawing", true, false, make("test-drawing")},
        {"test-absent", false, false, [](const rp::app::AppOptions&) { return nullptr; }},
        {"test-late", false, false, make("test-late")},
    };
    {
        // A new engine in each block, so modules from one run cannot be called in the next. The
        // app is declared after its engine and is therefore destroyed first.
        rp::Engine engine;
        rp::app::AppOptions o;
        o.headless = true;
        auto app = rp::app::App::create(engine, o, modules, nullptr);
        ASSERT_TRUE(app);
        // "input" is not in the list above; the app puts it in front by itself. It does not record
        // its calls, so it is missing from gCalls below.
        EXPECT_EQ(app->moduleNames(), (std::vector<std::string>{"input", "test-b", "test-a", "test-late"}));
        gCalls.clear();
        engine.runFrame();
        EXPECT_EQ(gCalls, (std::vector<std::string>{"test-b", "test-a", "test-late"}));
    }
    {
        rp::Engine engine;
        rp::app::AppOptions o;  // windowed
        auto app = rp::app::App::create(engine, o, modules, nullptr);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->moduleNames(),
                  (std::vector<std::string>{"input", "window", "test-b", "test-a", "test-drawing", "test-late"}));
        // The window paces a windowed run and sees the frame's events first.
        gCalls.clear();
        // Goes through the app, because that is where the frame is paced; the headless block could
        // call the engine directly.
        app->runFrame();
        EXPECT_FLOAT_EQ(engine.unscaledDeltaTime(), 0.05f);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"window", "test-b", "test-a", "test-drawing", "test-late"}));
    }
    {
        rp::Engine engine;
        rp::app::AppOptions o;
        // A run with no visible window that still draws. It needs the window module even though
        // the list of wanted modules does not name it.
        o.headless = o.offscreen = true;
        o.onlyModules = {"test-a"};
        o.frameTime = 0.02;
        engine.setFrameTime(0.02);
        auto app = rp::app::App::create(engine, o, modules, nullptr);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->moduleNames(), (std::vector<std::string>{"input", "window", "test-a"}))
            << "only the modules asked for, and the window a run that draws cannot do without";
        app->runFrame();
        // The fake window is present here and would have given 0.05, so 0.02 shows that it was not
        // asked.
        EXPECT_FLOAT_EQ(engine.unscaledDeltaTime(), 0.02f) << "offscreen frames keep the fixed frame time";
    }
    {
        // The same null result that merely leaves out "test-absent" makes creation fail when it
        // comes from the window.
        const std::vector<rp::app::ModuleSpec> noWindow = {
            {"window", true, true, [](const rp::app::AppOptions&) { return nullptr; }}};
        rp::Engine engine;
        std::string why;
        EXPECT_FALSE(rp::app::App::create(engine, rp::app::AppOptions{}, noWindow, &why));
        EXPECT_EQ(why, "cannot open a window");
    }
}

// The game's own list: a headless run has no window and no sound device.
TEST_F(AppHooks, HeadlessRunsMakeTheGameModulesThatNeedNoWindow) {
    rp::Engine engine;
    rp::app::AppOptions o;
    o.headless = true;
    // This form takes no list of modules and uses the game's own.
    auto app = rp::app::App::create(engine, o, nullptr);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->moduleNames(), (std::vector<std::string>{"input", "ui", "physics", "ads", "dialogs", "memory"}));
}

TEST_F(AppHooks, PerFrameInputIsClearedEachFrame) {
    rp::Engine engine;
    rp::app::AppOptions o;
    o.headless = true;
    // An empty list of modules leaves the app's own input step, the only thing this test needs.
    auto app = rp::app::App::create(engine, o, {}, nullptr);
    ASSERT_TRUE(app);
    // The key goes down inside the frame, after the per-frame input has been cleared. Had the
    // clearing come later, the next line would not see the press.
    app->runFrame([] { rp::Input::setKey("Space", true); });
    EXPECT_TRUE(rp::Input::GetKeyDown("Space"));
    app->runFrame();
    EXPECT_FALSE(rp::Input::GetKeyDown("Space")) << "went down last frame, not this one";
    EXPECT_TRUE(rp::Input::GetKey("Space"));
    // Input is shared by the whole process, so the key is released for the tests that come after.
    rp::Input::setKey("Space", false);
}

// ---- random ---------------------------------------------------------------------------------

TEST(Random, SameSeedSameChoices) {
    // Takes whole numbers and fractions in turn, a hundred values in all, so both kinds of draw
    // must follow from the one seed and keep in step.
    auto draw = [] {
        std::vector<float> v;
        for (int i = 0; i < 50; ++i) {
            v.push_back(static_cast<float>(rp::Random::Range(0, 1000)));
            v.push_back(rp::Random::value());
        }
        return v;
    };
    rp::Random::seed(42);
    auto a = draw();
    rp::Random::seed(42);
    EXPECT_EQ(draw(), a);
    rp::Random::seed(43);
    // A hundred values agreeing by chance is too unlikely to matter.
    EXPECT_NE(draw(), a);
}

TEST(Random, StaysInItsRanges) {
    // A fixed seed gives the same draws on every run, so a failure can be repeated.
    rp::Random::seed(7);
    struct Case {
        int lo, hi;
    };
    // The upper bound is left out, so 0 to 1 can give only 0, and the range just below INT_MAX
    // only INT_MAX - 1. From INT_MIN to INT_MAX the span is 4294967295, which does not fit an int,
    // so a plain subtraction would overflow.
    for (Case c : {Case{0, 5}, Case{-3, 2}, Case{INT_MIN, INT_MAX}, Case{INT_MAX - 1, INT_MAX}, Case{0, 1}}) {
        for (int i = 0; i < 2000; ++i) {
            int v = rp::Random::Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
        }
    }
    std::set<int> seen;
    // With 500 draws from five values, the chance of missing one is negligible.
    for (int i = 0; i < 500; ++i) seen.insert(rp::Random::Range(0, 5));
    EXPECT_EQ(seen.size(), 5u) << "every value of a small range comes up";
    // An empty or reversed range gives the lower bound and not an error.
    EXPECT_EQ(rp::Random::Range(4, 4), 4);
    EXPECT_EQ(rp::Random::Range(4, 1), 4);
    for (int i = 0; i < 2000; ++i) {
        float v = rp::Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // Here the upper end is allowed, unlike the fraction above, which stays below 1, and
        // unlike the whole numbers.
        float r = rp::Random::Range(-2.5f, 2.5f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LE(r, 2.5f);
    }
    EXPECT_EQ(rp::Random::Range(1.0f, 1.0f), 1.0f);
}

}  // namespace

// A failure line is one short line whatever the script or the scene held: control bytes shown
// as \xNN, long words cut.
TEST_F(RunnerTest, FailureLinesQuoteShortWithControlBytesShown) {
    struct Case {
        std::string text;
        std::string shows;  // what the line must hold
    };
    // The first row holds a real escape byte and expects the four characters \x1b in its place.
    // The second has a word of 100000 letters that must be cut. The third cannot succeed, as Panel
    // carries no Text; its empty second column matches any line, so only the general rules are
    // tested.
    const std::vector<Case> cases = {
        {"expect-scene \x1b[2Jgone\n", "expected scene \"\\x1b[2Jgone\""},
        {"expect-scene " + std::string(100000, 'x') + "\n", "expected scene \"xxxxxxxxxx"},
        {"expect-text Panel \"a\\nb\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        err.str("");
        // The status is not looked at, because the rows end in different ways: some checks fail
        // and one cannot be made.
        runner.run(script(c.text));
        const std::string line = err.str();
        ASSERT_FALSE(line.empty());
        // The first newline must also be the last character, which rules out both a second line
        // and a missing end.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        EXPECT_LT(line.size(), 500u);
        // Converted to unsigned first, or bytes from 0x80 up could count as negative and fail. The
        // closing newline is left out, being a control byte itself.
        for (char ch : line.substr(0, line.size() - 1)) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
        EXPECT_NE(line.find(c.shows), std::string::npos) << line;
    }
    int bad = 0;
    std::string why;
    // The word holds a backslash followed by a control byte. "expect-scene " takes 13 columns and
    // the quote is the 14th, so the escape begins at column 15. The message must show the byte as
    // \x07, after the script's own backslash.
    EXPECT_FALSE(rp::automation::parseScript("t.rps", "expect-scene \"\\\x07\"\n", &bad, &why));
    EXPECT_EQ(why, "unknown escape \\\\x07 at column 15");
}
