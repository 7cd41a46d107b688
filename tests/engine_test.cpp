// The engine's contract with every component: the order of the fixed calls, the rules of
// timed sequences and delayed calls, scene replacement and the scene-file checks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

// The shared log of the cases below. Recorder and UpdateOnly append to it in the order the engine
// calls them, so comparing the whole vector checks order as well as presence. Cases clear it again
// midway to look at one stretch alone.
std::vector<std::string> gTrace;

// Logs every engine call it receives, tagged with its object's name.
class Recorder : public Component {
public:
    // The names given here are the keys and method names that scene text may use: a key not listed
    // is refused, as the misspelt 'lable' case checks, and Ping and Add can be bound in an event
    // list because they are listed.
    static void Reflect(ClassBuilder<Recorder>& c) {
        c.field("label", &Recorder::label)
            .field("other", &Recorder::other)
            .field("peer", &Recorder::peer)
            .field("list", &Recorder::list)
            .field("onPing", &Recorder::onPing)
            .field("count", &Recorder::count)
            .method("Ping", &Recorder::Ping)
            .method("Add", &Recorder::Add);
    }
    std::string label;
    // Written as "@path" in scene text. A Ref turns false once its target is destroyed, which a
    // raw pointer can't show.
    Ref<GameObject> other;
    // Filled from the same "@B" form as `other`, but it resolves to the Recorder on that object,
    // not to the object itself.
    Ref<Recorder> peer;
    // A null in the scene text keeps its slot as an empty Ref, so indices match the written list.
    std::vector<Ref<GameObject>> list;
    EventList onPing;
    int count = 0;
    // Entries read like "A.Start". Objects sharing a name share their entries, which the template
    // case uses to count the copies of Star with one string.
    void note(const char* what) { gTrace.push_back(go().name() + "." + what); }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void OnGUI() override { note("OnGUI"); }
    void Ping() { note("Ping"); }
    // Takes an int so that a binding's "arg" has something to convert to. It writes nothing to
    // gTrace, so after an event that calls both methods the trace holds Ping alone and the sum
    // shows in `count`.
    void Add(int n) { count += n; }
};
RP_COMPONENT(Recorder)

// Overrides nothing but Update: the engine must not call it for other moments.
class UpdateOnly : public Component {
public:
    static void Reflect(ClassBuilder<UpdateOnly>&) {}
    void Update() override { gTrace.push_back(go().name() + ".Update"); }
};
RP_COMPONENT(UpdateOnly)

// Runs sequences so the tests can look at when each step happens.
class Sequencer : public Component {
public:
    // Later has to be listed because Invoke finds its method by name at run time.
    static void Reflect(ClassBuilder<Sequencer>& c) { c.method("Later", &Sequencer::Later); }
    // Kept per component, unlike gTrace. Most entries end in the frame number, so that the order
    // of steps and the frame they fall in are checked together.
    std::vector<std::string> steps;
    void Later() { steps.push_back("later@" + std::to_string(Engine::current().frameCount())); }
    void Update() override { steps.push_back("update@" + std::to_string(Engine::current().frameCount())); }
    // The text before co_await runs inside StartCoroutine, the rest when the engine resumes it.
    // The parameter is taken by value, so it lives in the coroutine's own frame across the wait; a
    // reference to a caller's temporary would not.
    Sequence waitSeconds(float s) {
        steps.push_back("begin");
        co_await WaitForSeconds{s};
        steps.push_back("after@" + std::to_string(Engine::current().frameCount()));
    }
    // Suspends n times, so "done" comes n frames after the start, whatever the game speed. With n
    // = 0 it would reach "done" without suspending.
    Sequence frames(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("frame@" + std::to_string(Engine::current().frameCount()));
            co_await NextFrame{};
        }
        steps.push_back("done");
    }
    // Hides its own owner in the middle of a step. The line after SetActive still runs, because a
    // coroutine gives up control only at co_await; "never" would be logged only if the engine
    // resumed a sequence whose owner had been hidden.
    Sequence deactivateSelf() {
        steps.push_back("before");
        go().SetActive(false);
        steps.push_back("still running");
        co_await NextFrame{};
        steps.push_back("never");
    }
};
RP_COMPONENT(Sequencer)

// An object that outlives scenes and offers an event list to them.
class Hub : public Component {
public:
    static void Reflect(ClassBuilder<Hub>& c) { c.field("onPing", &Hub::onPing); }
    // The list outlives the scenes whose objects are bound into it, so it must cope with targets
    // that have gone.
    EventList onPing;
};
RP_COMPONENT(Hub)

struct EngineTest : EngineFixture {
    // gTrace belongs to this file alone and is out of reach of the fixture's process reset, so it
    // is emptied here; otherwise a case would see the entries of the one before.
    void SetUp() override { gTrace.clear(); }
    EngineConfig cfg() {
        EngineConfig c;
        c.frameTime = 0.1;  // a round number so that waits land on known frames
        return c;
    }
    // Counts whole entries, not prefixes: "A.Update" does not count "A.LateUpdate" or "AA.Update".
    static size_t countOf(const std::string& what) {
        return static_cast<size_t>(std::count(gTrace.begin(), gTrace.end(), what));
    }
    static std::vector<std::string> only(const std::string& prefix) {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start, which makes it a starts-with test.
        // Callers pass the dot too ("B."), so an object whose name merely begins with B would stay
        // out.
        for (auto& t : gTrace)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
};

// A points forward to B, which is listed later and is inactive, so the references resolve only if
// they are bound after every object exists.
const char* kTwoObjects = R"({
  "objects": [
    { "name": "A", "components": [ { "type": "Recorder", "other": "@B", "peer": "@B" } ] },
    { "name": "B", "active": false, "components": [ { "type": "Recorder" } ] }
  ]
})";

}  // namespace

TEST_F(EngineTest, SceneObjectsAreAllCreatedBeforeAnyFirstFrame) {
    Engine e(cfg());
    e.registerSceneText("S", kTwoObjects);
    // Loading outside a frame takes effect at once. A is enabled before B wakes, so an Awake can't
    // count on the Awake of an object further down the file having run.
    ASSERT_TRUE(e.openScene("S"));
    // Created (and activated where active) at load, the inactive one too; no first frame yet.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake"}));
    // Drops the load's entries so that the next comparison covers exactly one frame.
    gTrace.clear();
    e.runFrame();
    // One frame in the documented order; the inactive object gets nothing.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate",
                                                "A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate",
                                                "A.OnGUI"}));
}

TEST_F(EngineTest, FirstFrameComesBeforeTheFirstUpdateOfAnObjectShownLater) {
    Engine e(cfg());
    e.registerSceneText("S", kTwoObjects);
    e.openScene("S");
    e.runFrame();
    gTrace.clear();
    e.setTimeScale(0.0f);  // no physics steps: keeps the trace short
    // Look-ups by path find inactive objects too; B has not been shown yet at this point.
    GameObject* b = e.findObject("B");
    // The function handed to runFrame runs before the frame's Start and Update steps, so an object
    // shown in it gets its whole first frame in this same call.
    e.runFrame([&] { b->SetActive(true); });
    EXPECT_EQ(only("B."), (std::vector<std::string>{"B.OnEnable", "B.Start", "B.Update", "B.LateUpdate", "B.OnGUI"}));
    gTrace.clear();
    // Hidden before the frame's steps, B gets OnDisable and nothing more, not even a last Update.
    e.runFrame([&] { b->SetActive(false); });
    EXPECT_EQ(only("B."), (std::vector<std::string>{"B.OnDisable"}));
    gTrace.clear();
    e.runFrame([&] { b->SetActive(true); });
    // Start runs once in a component's life.
    EXPECT_EQ(only("B."), (std::vector<std::string>{"B.OnEnable", "B.Update", "B.LateUpdate", "B.OnGUI"}));
}

TEST_F(EngineTest, OnlyOverriddenMomentsAreCalled) {
    Engine e(cfg());
    GameObject* g = e.createObject("U");
    g->AddComponent<UpdateOnly>();
    e.runFrame();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"U.Update"}));
}

TEST_F(EngineTest, NoPhysicsStepsAtGameSpeedZeroAndFixedStepsFollowGameTime) {
    Engine e(cfg());
    e.createObject("A")->AddComponent<Recorder>();
    // Speed zero stops game time and the fixed steps, but Update goes on once per frame.
    e.setTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) e.runFrame();
    EXPECT_EQ(countOf("A.FixedUpdate"), 0u);
    EXPECT_EQ(countOf("A.Update"), 5u);
    EXPECT_DOUBLE_EQ(e.time(), 0.0);
    // The five frozen frames must leave no backlog: the count after the next frame is 5, not the
    // 30 that six frames of 0.1 s would give.
    e.setTimeScale(1.0f);
    e.runFrame();
    EXPECT_EQ(countOf("A.FixedUpdate"), 5u);  // 0.1 s of game time in 0.02 s steps
    EXPECT_NEAR(e.time(), 0.1, 1e-9);
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Engine e(cfg());
    e.registerSceneText("S", kTwoObjects);
    e.openScene("S");
    // This raw pointer must not be used after the frame that destroys the object; from then on
    // only `ref` can be asked.
    auto* a = e.findObject("A")->GetComponent<Recorder>();
    Ref<Recorder> ref = a;
    bool existedAfterCall = false;
    e.runFrame([&] {
        // Destroy only marks the object. It vanishes from look-ups at once, while its OnDisable
        // and OnDestroy have run by the time runFrame returns.
        e.findObject("A")->Destroy();
        existedAfterCall = e.findObject("A") == nullptr && ref;  // gone from look-ups, still alive
    });
    EXPECT_TRUE(existedAfterCall);
    EXPECT_FALSE(ref);
    EXPECT_EQ(countOf("A.OnDisable"), 1u);
    EXPECT_EQ(countOf("A.OnDestroy"), 1u);
    EXPECT_EQ(countOf("A.Update"), 0u);  // marked before its every-frame step
}

TEST_F(EngineTest, SequenceRules) {
    Engine e(cfg());
    auto* s = e.createObject("S")->AddComponent<Sequencer>();
    e.runFrame();  // frame 1
    // Drops the "update@1" entry so that the lists below start with the sequence.
    s->steps.clear();
    // Rule 1: the first step runs inside the starting call.
    s->StartCoroutine(s->waitSeconds(0.3f));
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"}));
    // Rule 2 and 4: resumes on the first frame with 0.3 s passed, after that frame's Update.
    for (int i = 0; i < 4; ++i) e.runFrame();  // frames 2..5
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin", "update@2", "update@3", "update@4", "after@4", "update@5"}));
}

TEST_F(EngineTest, WaitsStandStillAtGameSpeedZeroButFrameWaitsGoOn) {
    Engine e(cfg());
    auto* s = e.createObject("S")->AddComponent<Sequencer>();
    e.runFrame();
    s->StartCoroutine(s->waitSeconds(0.1f));
    s->StartCoroutine(s->frames(2));  // rule 5: several at once
    e.setTimeScale(0.0f);
    // These are frames 2 to 11, all with game time standing still. frames(2) finishes because it
    // counts frames, while the 0.1 s wait makes no headway.
    for (int i = 0; i < 10; ++i) e.runFrame();
    auto has = [&](const std::string& x) { return std::find(s->steps.begin(), s->steps.end(), x) != s->steps.end(); };
    EXPECT_TRUE(has("done"));
    EXPECT_FALSE(has("after@12"));
    e.setTimeScale(1.0f);
    // Frame 12 is the first to add game time, and its 0.1 s is just what the wait still needs.
    e.runFrame();
    EXPECT_TRUE(has("after@12"));
}

TEST_F(EngineTest, DeactivatingTheOwnerEndsItsSequencesButTheCurrentStepRunsToItsEnd) {
    Engine e(cfg());
    GameObject* g = e.createObject("S");
    auto* s = g->AddComponent<Sequencer>();
    e.runFrame();
    s->steps.clear();
    s->StartCoroutine(s->deactivateSelf());
    EXPECT_EQ(s->steps, (std::vector<std::string>{"before", "still running"}));
    // Shown again, the owner runs three more frames, so a sequence that was merely paused would
    // have its chance to log "never".
    g->SetActive(true);
    for (int i = 0; i < 3; ++i) e.runFrame();
    EXPECT_EQ(std::count(s->steps.begin(), s->steps.end(), "never"), 0);
    EXPECT_EQ(e.runningSequences(*s), 0u);

    // A waiting sequence ends too, and does not come back when the object is shown again.
    s->StartCoroutine(s->frames(5));
    // Hidden and shown with no frame in between: the sequence has to end at the moment of hiding,
    // not at a later check that would find the owner active.
    g->SetActive(false);
    g->SetActive(true);
    // Taken after the start, so the entry pushed inside StartCoroutine is left out. The next frame
    // is number 5, and a surviving sequence would log "frame@5" in it.
    size_t before = s->steps.size();
    e.runFrame();
    EXPECT_EQ(std::count(s->steps.begin() + static_cast<long>(before), s->steps.end(), "frame@5"), 0);
}

TEST_F(EngineTest, DelayedCallRunsOnceByNameAfterGameSpeedTime) {
    Engine e(cfg());
    auto* s = e.createObject("S")->AddComponent<Sequencer>();
    e.runFrame();  // 1
    s->steps.clear();
    // Called at game time 0.1, so it is due at 0.3. Frame 2 is frozen at 0.1, frame 3 reaches 0.2
    // and frame 4 reaches 0.3, hence "later@4". Frames 5 and 6 would show a repeat.
    s->Invoke("Later", 0.2f);
    e.setTimeScale(0.0f);
    e.runFrame();  // 2: frozen
    e.setTimeScale(1.0f);
    for (int i = 0; i < 4; ++i) e.runFrame();  // 3..6
    std::vector<std::string> later;
    for (auto& x : s->steps)
        if (x.rfind("later", 0) == 0) later.push_back(x);
    EXPECT_EQ(later, (std::vector<std::string>{"later@4"}));
    // Has to exist before the call below, as it collects what is logged from here on. An unknown
    // method name is reported in the log and the game carries on.
    log::Capture cap;
    s->Invoke("NoSuchMethod", 0.0f);
    EXPECT_TRUE(cap.contains("Invoke: Sequencer has no method 'NoSuchMethod'"));
}

TEST_F(EngineTest, ReferencesAndBindingsFromTheSceneFile) {
    Engine e(cfg());
    e.registerSceneText("S", R"({
      "objects": [
        { "name": "A", "components": [ { "type": "Recorder", "other": "@B/C", "peer": "@B",
            "list": ["@B", "@B/C", null],
            "onPing": [ { "target": "@B", "component": "Recorder", "method": "Ping" },
                        { "target": "@B", "component": "Recorder", "method": "Add", "arg": 3 } ] } ] },
        { "name": "B", "components": [ { "type": "Recorder" } ], "children": [ { "name": "C", "tag": "Goal" } ] }
      ]
    })");
    ASSERT_TRUE(e.openScene("S"));
    auto* a = e.findObject("A")->GetComponent<Recorder>();
    auto* b = e.findObject("B")->GetComponent<Recorder>();
    EXPECT_EQ(a->other.get(), e.findObject("B/C"));
    EXPECT_EQ(a->peer.get(), b);
    // An ASSERT, because the next line indexes the list and must not run on a shorter one.
    ASSERT_EQ(a->list.size(), 3u);
    EXPECT_FALSE(a->list[2]);
    EXPECT_EQ(GameObject::FindWithTag("Goal"), e.findObject("B/C"));
    gTrace.clear();
    // Runs both bindings: Ping shows in the trace, and Add receives the 3 written as "arg" in the
    // scene text.
    a->onPing.Invoke();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"B.Ping"}));
    EXPECT_EQ(b->count, 3);
}

// A bad scene file fails the load with one line naming the file, the place and the reason,
// and the game stays where it was.
TEST_F(EngineTest, BadSceneFilesAreRefusedWithOneClearLine) {
    struct Case {
        const char* text;
        // The complete line expected in the log: the scene name, the path of keys and zero-based
        // indices down to the offending value, then the reason.
        const char* line;
    } cases[] = {
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ]})",
         "<Bad>: /objects/0/components/0/type: unknown component 'Nope'"},
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Recorder", "lable": "x" } ] } ]})",
         "<Bad>: /objects/0/components/0/lable: Recorder has no field 'lable'"},
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Recorder", "count": "three" } ] } ]})",
         "<Bad>: /objects/0/components/0/count: expected int, got \"three\""},
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Recorder", "other": "@Nowhere" } ] } ]})",
         "<Bad>: /objects/0/components/0/other: no object at 'Nowhere'"},
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Recorder", "onPing":
             [ { "target": "@A", "component": "Recorder", "method": "Pong" } ] } ] } ]})",
         "<Bad>: /objects/0/components/0/onPing/0/method: Recorder has no bindable method 'Pong'"},
        {R"({"objects": [ { "name": "A", "components": [ { "type": "Recorder", "onPing":
             [ { "target": "@A", "component": "Recorder", "method": "Add", "arg": "x" } ] } ] } ]})",
         "<Bad>: /objects/0/components/0/onPing/0/arg: 'x' is not an int"},
        {R"({"objects": [ { "name": "A", "colour": 3 } ]})", "<Bad>: /objects/0/colour: unknown key"},
    };
    for (auto& c : cases) {
        Engine e(cfg());
        e.registerSceneText("Good", R"({"objects": [ { "name": "Keep" } ]})");
        e.registerSceneText("Bad", c.text);
        // Opened before the capture begins, so that only the bad load's output is compared.
        ASSERT_TRUE(e.openScene("Good"));
        log::Capture cap;
        EXPECT_FALSE(e.openScene("Bad")) << c.text;
        // Compares the full list of lines, so a second message for the same mistake fails the case
        // as well.
        EXPECT_EQ(cap.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(e.activeSceneName(), "Good");
        EXPECT_NE(e.findObject("Keep"), nullptr);
    }
    // Malformed JSON names the file and the place the parser had reached.
    Engine e(cfg());
    // The text is 15 bytes long and stops where the first array element should begin. The error
    // therefore sits at byte 16, one past the end, and its place is /objects/0.
    e.registerSceneText("Broken", "{ \"objects\": [ ");
    log::Capture cap;
    EXPECT_FALSE(e.openScene("Broken"));
    EXPECT_EQ(cap.lines(), std::vector<std::string>{"<Broken>: /objects/0: malformed JSON at byte 16"});
}

TEST_F(EngineTest, ReplacingTheSceneKeepsPersistentObjectsOnly) {
    Engine e(cfg());
    e.registerSceneText("One", R"({"objects": [ { "name": "Keep", "components": [ { "type": "Sequencer" } ] },
                                                { "name": "Drop", "components": [ { "type": "Sequencer" } ] } ]})");
    e.registerSceneText("Two", R"({"objects": [ { "name": "New" } ]})");
    e.openScene("One");
    // Has to come before the load of "Two", which removes whatever is not marked.
    e.findObject("Keep")->DontDestroyOnLoad();
    auto* keep = e.findObject("Keep")->GetComponent<Sequencer>();
    // Held as a Ref because this component goes with its scene; `keep` can stay a raw pointer
    // since its object persists.
    Ref<Sequencer> drop = e.findObject("Drop")->GetComponent<Sequencer>();
    keep->StartCoroutine(keep->frames(10));
    drop->StartCoroutine(drop->frames(10));
    e.runFrame([&] { e.loadSceneImmediate("Two"); });
    EXPECT_EQ(e.activeSceneName(), "Two");
    EXPECT_FALSE(drop);
    EXPECT_NE(e.findObject("Keep"), nullptr);
    EXPECT_NE(e.findObject("New"), nullptr);
    // The persistent object's sequence survives the change of scene, still waiting with most of
    // its ten frames to go.
    EXPECT_EQ(e.runningSequences(*keep), 1u);
}

TEST_F(EngineTest, BackgroundLoadReportsProgressAndActivatesAtTheEndOfAFrame) {
    Engine e(cfg());
    e.registerSceneText("One", R"({"objects": [ { "name": "Old" } ]})");
    e.registerSceneText("Two", R"({"objects": [ { "name": "New" } ]})");
    e.openScene("One");
    std::shared_ptr<AsyncLoad> load;
    // The handle starts with activation not allowed, so the load can get ready but can't replace
    // the scene yet.
    e.runFrame([&] { load = e.loadSceneAsync("Two"); });
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(e.activeSceneName(), "One");  // activation not yet allowed
    e.runFrame();
    // A finished load that waits for permission stands at 0.9; 1.0 is reported only once the scene
    // is active.
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_EQ(e.activeSceneName(), "One");
    // Set between frames, and honoured by the end of the next one.
    load->allowSceneActivation = true;
    e.runFrame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(e.activeSceneName(), "Two");
}

// A countdown that has run out starts the same load on every frame until it lands: the
// scene must arrive once.
TEST_F(EngineTest, RepeatedLoadsOfOneSceneDoNotStack) {
    Engine e(cfg());
    e.registerSceneText("Level", R"({"objects": [ { "name": "L" } ]})");
    e.registerSceneText("Results", R"({"objects": [ { "name": "R", "components": [ { "type": "Recorder" } ] } ]})");
    e.registerSceneText("Menu", R"({"objects": [ { "name": "M" } ]})");
    e.openScene("Level");
    std::vector<std::shared_ptr<AsyncLoad>> loads;
    // Asks again in each frame until the scene changes. The limit of 4 keeps a load that never
    // lands from looping for ever, and the check after the loop then fails.
    for (int i = 0; i < 4 && e.activeSceneName() == "Level"; ++i)
        e.runFrame([&] {
            auto l = e.loadSceneAsync("Results");
            l->allowSceneActivation = true;
            loads.push_back(l);
        });
    EXPECT_EQ(e.activeSceneName(), "Results");
    // Asking for a scene that is already on its way returns the pending handle, not a new load.
    for (auto& l : loads) EXPECT_EQ(l, loads.front());
    EXPECT_EQ(countOf("R.Awake"), 1u);
    // Extra frames give a stacked second load time to land, which would wake R again.
    for (int i = 0; i < 3; ++i) e.runFrame();
    EXPECT_EQ(countOf("R.Awake"), 1u);

    // A load of another scene started meanwhile waits its turn and then lands.
    e.openScene("Level");
    // Both loads are requested and allowed in the same frame. They land one at a time in the order
    // asked for: Results by the end of the next frame, Menu within two more.
    e.runFrame([&] {
        e.loadSceneAsync("Results")->allowSceneActivation = true;
        e.loadSceneAsync("Menu")->allowSceneActivation = true;
    });
    e.runFrame();
    EXPECT_EQ(e.activeSceneName(), "Results");
    e.runFrame();
    e.runFrame();
    EXPECT_EQ(e.activeSceneName(), "Menu");
}

TEST_F(EngineTest, ImmediateLoadAnswersABackgroundLoadOfTheSameScene) {
    Engine e(cfg());
    e.registerSceneText("Level", R"({"objects": [ { "name": "L" } ]})");
    e.registerSceneText("Results", R"({"objects": [ { "name": "R", "components": [ { "type": "Recorder" } ] } ]})");
    e.openScene("Level");
    std::shared_ptr<AsyncLoad> bg;
    e.runFrame([&] {
        bg = e.loadSceneAsync("Results");
        bg->allowSceneActivation = true;
        // The immediate load also completes the pending background handle. Were that left waiting,
        // one of the three frames below would bring Results in again and R.Awake would count 2.
        e.loadSceneImmediate("Results");
    });
    EXPECT_EQ(e.activeSceneName(), "Results");
    EXPECT_TRUE(bg->isDone());
    for (int i = 0; i < 3; ++i) e.runFrame();
    EXPECT_EQ(countOf("R.Awake"), 1u);
}

TEST_F(EngineTest, TemplatesAreCopiedWithTheirOwnMovablePlacement) {
    Engine e(cfg());
    e.registerSceneText("S", R"({
      "templates": { "Star": { "name": "Star", "tag": "plus", "position": [1, 2, 3],
                               "components": [ { "type": "Recorder", "other": "@Star/Glow" } ],
                               "children": [ { "name": "Glow" } ] } },
      "objects": [ { "name": "Holder" } ]
    })");
    ASSERT_TRUE(e.openScene("S"));
    // The handle carries the placement that new copies are given, so setPosition on it moves the
    // copies made afterwards.
    TemplateRef t = e.activeScene()->templates.at("Star");
    GameObject* a = e.instantiate(t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    EXPECT_EQ(a->GetComponent<Recorder>()->other.get(), a->child(0));  // its own child, not another copy's
    t.setPosition({5, 0, 0});
    GameObject* b = e.instantiate(t);
    EXPECT_EQ(b->position(), Vec3(5, 0, 0));
    EXPECT_EQ(b->GetComponent<Recorder>()->other.get(), b->child(0));
    // One Awake for each copy and none for the template itself, which loading the scene does not
    // wake.
    EXPECT_EQ(countOf("Star.Awake"), 2u);
}

TEST_F(EngineTest, PlacementLookAtAndRotateAround) {
    Engine e(cfg());
    GameObject* parent = e.createObject("P");
    parent->setPosition({10, 0, 0});
    // A yaw of 90 degrees turns +z to +x, so the child's local (0, 0, 1) becomes (1, 0, 0) in the
    // world, and adding the parent's (10, 0, 0) gives (11, 0, 0).
    parent->setEulerAngles({0, 90, 0});
    auto child = std::make_unique<GameObject>("C");
    child->setLocalPosition({0, 0, 1});  // one unit ahead of the parent, which faces +x
    // The parent takes ownership and `child` is left empty, so only the returned pointer may be
    // used from here on.
    GameObject* c = parent->addChild(std::move(child));
    EXPECT_NEAR(glm::distance(c->position(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
    // Sets the world position; the local one is worked back from it. (10, 5, 0) less the parent's
    // (10, 0, 0) is (0, 5, 0), which the parent's yaw leaves alone because it lies on the up axis.
    c->setPosition({10, 5, 0});
    EXPECT_NEAR(glm::distance(c->localPosition(), Vec3(0, 5, 0)), 0.0f, 1e-5f);
    GameObject* g = e.createObject("G");
    g->lookAt({0, 0, -5});
    EXPECT_NEAR(glm::distance(g->forward(), Vec3(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(yawDegrees(g->rotation()), 180.0f, 1e-3f);
    g->setPosition({1, 0, 0});
    // Clears the 180 degrees left by lookAt, so that the yaw checked below comes from rotateAround
    // alone.
    g->setRotation(Quat(1, 0, 0, 0));
    // Moves and turns the object together: a quarter turn about up carries (1, 0, 0) to (0, 0, -1)
    // and adds 90 degrees of yaw.
    g->rotateAround({0, 0, 0}, kUp, 90.0f);
    EXPECT_NEAR(glm::distance(g->position(), Vec3(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(yawDegrees(g->rotation()), 90.0f, 1e-3f);
}

TEST_F(EngineTest, EventListForgetsBindingsIntoAReplacedScene) {
    Engine e(cfg());
    e.registerSceneText("S", R"({"objects": [ { "name": "Listener", "components": [ { "type": "Recorder" } ] } ],
       "bindings": [ { "event": "Hub.onPing", "target": "@Listener", "component": "Recorder", "method": "Ping" } ]})");
    e.registerSceneText("Empty", R"({"objects": []})");
    GameObject* hub = e.createObject("Hub");
    auto* r = hub->AddComponent<Hub>();
    // Marked before the first scene opens, so the hub lives through both loads while its listeners
    // change.
    hub->DontDestroyOnLoad();
    // The scene's "bindings" block adds its Listener to the event list of the hub, an object the
    // scene did not create.
    ASSERT_TRUE(e.openScene("S"));
    gTrace.clear();
    r->onPing.Invoke();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"Listener.Ping"}));
    e.openScene("Empty");
    gTrace.clear();
    // Must neither reach the destroyed Listener nor keep its binding: after this call the list is
    // empty.
    r->onPing.Invoke();
    EXPECT_TRUE(gTrace.empty());
    EXPECT_EQ(r->onPing.size(), 0u);
}

// What a window shows before anything is loaded: the colour the first camera of the first
// scene clears to, read from the file alone.
TEST_F(EngineTest, SceneBackdropIsTheFirstCamerasClearColour) {
    // No scene is opened in this case; the backdrop is read from the registered text.
    Engine e;
    struct Case {
        const char* name;
        const char* text;
        std::optional<Vec4> backdrop;
    };
    // The first camera decides alone. If it draws a sky the answer is empty, even when a later
    // camera clears to a colour, and text that can't be parsed gives an empty answer too.
    const Case cases[] = {
        {"a colour camera", R"({ "objects": [ { "name": "C", "components": [ { "type": "Camera", "clearFlags": "color",
            "backgroundColor": [0.1, 0.2, 0.3, 1] } ] } ] })", Vec4(0.1f, 0.2f, 0.3f, 1.0f)},
        {"nested, after an object without one", R"({ "objects": [ { "name": "A" }, { "name": "B", "children": [
            { "name": "C", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] } ] } ] })",
         Vec4(1.0f, 0.0f, 0.0f, 1.0f)},
        {"the first camera draws a sky", R"({ "objects": [ { "name": "S", "components": [ { "type": "Camera" } ] },
            { "name": "C", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] } ] })",
         std::nullopt},
        {"no camera", R"({ "objects": [ { "name": "A" } ] })", std::nullopt},
        {"not a scene", "[1, 2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.registerSceneText(c.name, c.text);
        auto got = e.sceneBackdrop(c.name);
        // Stops the case on a mismatch, so that both optionals are known to hold a value when they
        // are compared below.
        ASSERT_EQ(got.has_value(), c.backdrop.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.backdrop);
        }
    }
    EXPECT_FALSE(e.sceneBackdrop("No Such Scene").has_value());
    // Looked at before a windowed start opens the scene: nesting far beyond the loader's limit
    // is refused by the same limit, not walked until the stack runs out.
    std::string deep = R"({ "objects": [ )";
    // The text built here is well formed and ends in a colour camera, so an empty answer comes
    // from the depth of nesting and not from a syntax error or a lack of cameras.
    constexpr int kLevels = 50000;
    for (int i = 0; i < kLevels; ++i) deep += R"({ "name": "A", "children": [ )";
    deep += R"({ "name": "C", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] })";
    // Closes one children array and one object for each level opened above; the two counts must
    // match or the text would fail as malformed instead.
    for (int i = 0; i < kLevels; ++i) deep += " ] }";
    deep += " ] }";
    e.registerSceneText("deep", deep);
    EXPECT_FALSE(e.sceneBackdrop("deep").has_value());
}
