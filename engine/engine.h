#pragma once
// The engine runtime: scenes, the frame loop, time, timed sequences and scene loading.
//
// One frame, in this order (Engine::runFrame):
//   1. Time: the frame's duration is taken; game-speed time = it × the game speed; the game
//      clock advances by the game-speed time.
//   2. Input: the modules' beginFrame (window events, pointer, keys), then the caller's input
//      phase (the automation's acting commands), then the modules' afterInput (the widgets'
//      keyboard focus acts on the frame's keys, a script's included).
//   3. First frames: Start of every active component that has not started yet.
//   4. Physics: as many fixed 0.02 s steps as the game-speed time owes (none at game speed 0);
//      each runs the components' FixedUpdate, then the modules' physicsStep, which steps the
//      world and reports the contacts that began in it.
//   5. Every frame: Update of every active component.
//   6. Timed sequences and delayed calls whose wait is over.
//   7. After the frame's updates: the modules' beforeLateUpdate (physics shows its smoothed
//      poses from here to the drawing), LateUpdate, then the modules' afterUpdate.
//   8. GUI pass: the modules' guiBegin, OnGUI of every active component, guiEnd.
//   9. Drawing: the modules' render.
//  10. End of frame: destroyed objects go; a pending scene load replaces the active scene.
// Components are called in hierarchy order, the active scene before the persistent objects,
// over a snapshot taken when the step begins, so a handler may add or remove objects.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object_host.h"
#include "engine/registry.h"

namespace rp {

// A background scene load: progress 0 to 1, a done flag and the activation switch.
class AsyncLoad {
public:
    const std::string& sceneName() const { return name_; }
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = false;

private:
    friend class Engine;
    struct Work;
    std::string name_;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
    long startFrame_ = 0;
    std::shared_ptr<Work> work_;
};

// Platform subsystems (renderer, physics, audio, input, GUI, ad SDKs) hook into the frame here.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void beginFrame() {}
    virtual void afterInput() {}
    virtual void physicsStep(float dt) { (void)dt; }
    virtual void beforeLateUpdate() {}
    virtual void afterUpdate() {}
    virtual void guiBegin() {}
    virtual void guiEnd() {}
    virtual void render() {}
    virtual void endFrame() {}
    // Called before the objects of a scene that is being replaced are destroyed.
    virtual void sceneUnloading(Scene& scene) { (void)scene; }
    virtual void sceneLoaded(Scene& scene) { (void)scene; }
};

struct EngineConfig {
    double frameTime = 1.0 / 60.0;  // headless: each frame lasts exactly this long
    // Headless runs are repeatable: a background load always finishes at the end of the frame
    // after the one that started it, whatever the loader thread's speed.
    bool deterministicLoads = true;
    std::string sceneDir;  // where "NAME.json" scene files live; empty: the built-in default
};

class Engine final : public ObjectHost {
public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    // Ends every scene, persistent objects included, while the modules still exist; call it
    // before destroying the modules. The destructor calls it too, without the modules.
    void shutdown();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* tryCurrent();

    // ---- frames
    void runFrame(const std::function<void()>& inputPhase = {});
    void setFrameTime(double seconds) { cfg_.frameTime = seconds; }
    double frameTime() const { return cfg_.frameTime; }
    long frameCount() const { return frameCount_; }
    void addModule(EngineModule* m);
    void forgetDuringPhase(const Component* c) override {
        for (size_t d = 0; d < phaseDepth_; ++d)
            for (Component*& p : phaseScratch_[d].list)
                if (p == c) p = nullptr;
    }
    void removeModule(EngineModule* m);

    // ---- time
    float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
    static constexpr float kFixedStep = 0.02f;
    // How far game-speed time has gone from the last physics step toward the next, 0 to 1:
    // what a pose shown between steps is blended by.
    float fixedStepFraction() const {
        double f = fixedAccumulator_ / kFixedStep;
        return static_cast<float>(f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f);
    }

    // ---- scenes
    // Replaces whatever is loaded with the named scene now (start-up, tests). False on failure.
    bool openScene(const std::string& name);
    Scene* activeScene() { return active_.get(); }
    const std::string& activeSceneName() const;
    Scene& persistentScene() override { return *persistent_; }
    // Background load. Loads never stack: asking for a scene that is already on its way
    // returns that same load (a countdown that has run out asks again every frame); a load of
    // another scene waits until the one in flight has landed, then runs, since a started load
    // cannot be cancelled.
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    // Replaces the active scene at the end of this frame. It also answers a background load
    // of the same scene in flight, which then does not land a second time.
    void loadSceneImmediate(const std::string& name);
    // Scene text given by a test instead of a file.
    void registerSceneText(const std::string& name, std::string json);
    std::string sceneFilePath(const std::string& name) const override;
    std::string sceneText(const std::string& name, bool* found) const override;
    // The colour the scene's first camera clears the screen to, read from its file without
    // building it: what a window can show at once while everything else is still loading.
    // Empty when the scene has no camera that clears to a colour (or no file).
    std::optional<Vec4> sceneBackdrop(const std::string& name) const;
    const std::string& sceneDir() const { return cfg_.sceneDir; }
    // Builds a scene from text into a fresh Scene without installing it (benchmarks, checks).
    std::unique_ptr<Scene> buildScene(const std::string& name, const std::string& text, std::string* error);

    // ---- objects
    // Adds a new root object to the active scene (or the persistent objects if none).
    GameObject* createObject(std::string name);
    GameObject* instantiate(const TemplateRef& t, std::optional<Vec3> pos = {}, std::optional<Quat> rot = {},
                            GameObject* parent = nullptr);
    // Brings newly placed objects to life: Awake, then OnEnable where active, in hierarchy order.
    void bringUp(GameObject& root);
    // First component of the class named, in hierarchy order: active scene, then persistent.
    Component* findComponentByClass(std::string_view className) const override;
    template <class T>
    T* findComponent() const;
    void forEachObject(const std::function<void(GameObject&)>& fn) const override;
    GameObject* findObject(std::string_view path) const override;

    // ---- sequences and delayed calls
    void startSequence(Component& owner, Sequence seq) override;
    void invoke(Component& owner, std::string_view method, float seconds) override;
    void cancelSequences(const Component& owner) override;
    void cancelInvokes(const Component& owner) override;
    size_t runningSequences(const Component& owner) const;

    // ---- contacts (the physics module reports through these)
    void dispatchTrigger(GameObject& self, GameObject& other);
    void dispatchCollision(GameObject& self, const Collision& c);

    // ---- application
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    struct SeqEntry;
    struct InvokeEntry;
    void destroyLater(GameObject& obj) override;
    void flushDestroyed();
    void destroyNow(GameObject& obj);
    static void collectComponents(GameObject& root, std::vector<Component*>& out);
    void endComponents(const std::vector<Component*>& comps);
    void runPhase(Moment m, void (Component::*fn)());
    struct PhaseScratch {
        std::vector<Component*> list;
    };
    std::deque<PhaseScratch> phaseScratch_;  // runPhase's, one per nesting depth; a deque keeps them in place as it grows
    size_t phaseDepth_ = 0;
    void tickSequences();
    void resume(SeqEntry& e);
    void finishLoads();
    bool activate(const std::string& name, const std::string& text);
    void unloadActive();
    void startLoadWork(AsyncLoad& load);

    EngineConfig cfg_;
    std::vector<EngineModule*> modules_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::map<std::string, std::string> sceneTexts_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;  // in flight, oldest first
    std::optional<std::string> immediateLoad_;
    std::vector<GameObject*> toDestroy_;
    std::vector<std::unique_ptr<SeqEntry>> seqs_;
    std::vector<InvokeEntry> invokes_;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    float timeScale_ = 1.0f;
    double fixedAccumulator_ = 0.0;
    bool inFixedStep_ = false;
    long frameCount_ = 0;
    bool quitRequested_ = false;
    std::string noScene_;
};

template <class T>
T* Engine::findComponent() const {
    T* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (!found) found = o.GetComponent<T>();
    });
    return found;
}

// Game-facing facades over the current engine.
namespace Time {
inline float deltaTime() { return Engine::current().deltaTime(); }
inline float unscaledDeltaTime() { return Engine::current().unscaledDeltaTime(); }
inline float time() { return static_cast<float>(Engine::current().time()); }
inline float timeScale() { return Engine::current().timeScale(); }
inline void setTimeScale(float s) { Engine::current().setTimeScale(s); }
inline float fixedDeltaTime() { return Engine::kFixedStep; }
}  // namespace Time

namespace SceneManager {
inline std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name) {
    return Engine::current().loadSceneAsync(name);
}
inline void LoadScene(const std::string& name) { Engine::current().loadSceneImmediate(name); }
inline const std::string& activeSceneName() { return Engine::current().activeSceneName(); }
}  // namespace SceneManager

inline GameObject* Instantiate(const TemplateRef& t, Vec3 pos, Quat rot) {
    return Engine::current().instantiate(t, pos, rot);
}

}  // namespace rp
