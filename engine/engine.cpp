#include "engine/engine.h"

#include "engine/input_file.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <functional>
#include <future>

#include <fmt/format.h>

#include "engine/data_dir.h"
#include "engine/log.h"
#include "engine/scene_loader.h"

namespace rp {

namespace {
Engine* gCurrent = nullptr;
// Waits are given in single precision: 0.3f is a little over 0.3, so compare with slack.
constexpr double kWaitEpsilon = 1e-5;
}  // namespace

// ---- Engine: set-up ---------------------------------------------------------------------------

struct Engine::SeqEntry {
    Sequence::Handle handle;
    Component* owner = nullptr;
    std::weak_ptr<char> alive;
    bool cancelled = false;
    bool running = false;
    bool finished = false;
    Sequence::Wait wait = Sequence::Wait::None;
    double waitStart = 0.0;
    double seconds = 0.0;
    long frame = 0;
};

struct Engine::InvokeEntry {
    Component* owner = nullptr;
    std::weak_ptr<char> alive;
    const MethodInfo* method = nullptr;
    double start = 0.0;
    double seconds = 0.0;
    long frame = 0;
    bool done = false;
};

struct AsyncLoad::Work {
    std::future<std::pair<std::string, std::string>> text;  // (file text, error)
    std::string file;
};

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    assert(!gCurrent && "only one engine at a time");
    gCurrent = this;
    setCurrent(this);
    if (cfg_.sceneDir.empty()) cfg_.sceneDir = dataPath("scenes");
}

Engine::~Engine() {
    modules_.clear();
    shutdown();
    gCurrent = nullptr;
    setCurrent(nullptr);
}

void Engine::shutdown() {
    // Tear down in a defined order: sequences first (their frames point into components).
    for (auto& s : seqs_)
        if (s->handle) s->handle.destroy();
    seqs_.clear();
    unloadActive();
    if (persistent_) {
        std::vector<Component*> comps;
        for (auto& r : persistent_->roots_) collectComponents(*r, comps);
        endComponents(comps);
        persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
    }
    invokes_.clear();
    loads_.clear();
}

Engine& Engine::current() {
    assert(gCurrent && "create an Engine first");
    return *gCurrent;
}

Engine* Engine::tryCurrent() { return gCurrent; }

void Engine::addModule(EngineModule* m) { modules_.push_back(m); }
void Engine::removeModule(EngineModule* m) { std::erase(modules_, m); }

const std::string& Engine::activeSceneName() const { return active_ ? active_->name() : noScene_; }

// ---- Engine: the frame -------------------------------------------------------------------------

void Engine::runPhase(Moment m, void (Component::*fn)()) {
    // Once every component has had its first frame there is nothing for the first-frame step
    // to do; a look at a flag per component tells.
    auto anyUnstarted = [](const std::vector<Component*>& l) {
        for (const Component* c : l)
            if (!c->started_) return true;
        return false;
    };
    if (m == kMomentAll && !(active_ && anyUnstarted(active_->componentsFor(m))) &&
        !anyUnstarted(persistent_->componentsFor(m)))
        return;
    // The snapshot's storage is kept from frame to frame, one set per nesting depth (a handler
    // may run a phase of its own, as a scripted frame does).
    if (phaseDepth_ >= phaseScratch_.size()) phaseScratch_.resize(phaseDepth_ + 1);
    PhaseScratch& scratch = phaseScratch_[phaseDepth_];
    struct Depth {
        size_t& d;
        explicit Depth(size_t& d) : d(d) { ++d; }
        ~Depth() { --d; }
    } depth(phaseDepth_);
    std::vector<Component*>& list = scratch.list;
    list.clear();
    if (active_) {
        auto& a = active_->componentsFor(m);
        list.insert(list.end(), a.begin(), a.end());
    }
    auto& p = persistent_->componentsFor(m);
    list.insert(list.end(), p.begin(), p.end());
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;  // gone since the phase began
        // isActiveAndEnabled(), written out so that it costs no call per component.
        const GameObject* o = c->gameObject();
        if (!c->enabled() || !o || !o->activeInHierarchy() || o->destroyed()) continue;
        if (m == kMomentAll) {
            // The first-frame step: every component is marked started, Start runs where a
            // class has one.
            if (c->started_) continue;
            c->started_ = true;
            if (c->classInfo() && !(c->classInfo()->moments & kMomentStart)) continue;
        } else if (!c->started_) {
            // Activated during this frame: its first frame comes first, next frame.
            continue;
        }
        (c->*fn)();
    }
}

void Engine::runFrame(const std::function<void()>& inputPhase) {
    // 1. Time.
    unscaledDeltaTime_ = static_cast<float>(cfg_.frameTime);
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    time_ += cfg_.frameTime * timeScale_;
    unscaledTime_ += cfg_.frameTime;
    ++frameCount_;

    // Loads begun in an earlier frame report their parse as done from this frame on.
    if (cfg_.deterministicLoads)
        for (auto& l : loads_)
            if (l->work_ && l->startFrame_ < frameCount_ && l->work_->text.valid()) l->work_->text.wait();
    for (auto& l : loads_)
        if (l->work_ && l->work_->text.valid() &&
            l->work_->text.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !l->done_)
            l->progress_ = 0.9f;

    // 2. Input.
    for (auto* m : modules_) m->beginFrame();
    if (inputPhase) inputPhase();
    for (auto* m : modules_) m->afterInput();

    // 3. First frames.
    runPhase(kMomentAll, &Component::Start);

    // 4. Physics in fixed steps of game-speed time.
    fixedAccumulator_ += cfg_.frameTime * timeScale_;
    int steps = 0;
    while (fixedAccumulator_ + kWaitEpsilon >= kFixedStep && steps < 8) {
        fixedAccumulator_ -= kFixedStep;
        ++steps;
        inFixedStep_ = true;
        runPhase(kMomentFixedUpdate, &Component::FixedUpdate);
        for (auto* m : modules_) m->physicsStep(kFixedStep);
        inFixedStep_ = false;
    }
    if (steps == 8) fixedAccumulator_ = 0.0;  // a stall: drop the debt rather than spiral

    // 5. Every frame.
    runPhase(kMomentUpdate, &Component::Update);

    // 6. Timed sequences and delayed calls.
    tickSequences();

    // 7. After the updates.
    for (auto* m : modules_) m->beforeLateUpdate();
    runPhase(kMomentLateUpdate, &Component::LateUpdate);
    for (auto* m : modules_) m->afterUpdate();

    // 8. GUI pass.
    for (auto* m : modules_) m->guiBegin();
    runPhase(kMomentGUI, &Component::OnGUI);
    for (auto* m : modules_) m->guiEnd();

    // 9. Drawing.
    for (auto* m : modules_) m->render();

    // 10. End of frame.
    for (auto* m : modules_) m->endFrame();
    flushDestroyed();
    finishLoads();
}

// ---- sequences -------------------------------------------------------------------------------------

void Engine::startSequence(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    if (!owner.gameObject() || !owner.gameObject()->activeInHierarchy()) {
        log::line(fmt::format("Sequence not started: '{}' is inactive", owner.gameObject() ? owner.go().name() : "?"));
        h.destroy();
        return;
    }
    auto e = std::make_unique<SeqEntry>();
    e->handle = h;
    e->owner = &owner;
    e->alive = owner.lifetime().watch();
    SeqEntry* raw = e.get();
    seqs_.push_back(std::move(e));
    resume(*raw);
}

void Engine::resume(SeqEntry& e) {
    e.running = true;
    e.handle.promise().wait = Sequence::Wait::None;
    e.handle.resume();
    e.running = false;
    if (e.handle.done() || e.cancelled) {
        e.handle.destroy();
        e.handle = {};
        e.finished = true;
        return;
    }
    auto& p = e.handle.promise();
    e.wait = p.wait;
    e.seconds = p.seconds;
    e.waitStart = time_;
    e.frame = frameCount_;
}

void Engine::cancelSequences(const Component& owner) {
    for (auto& e : seqs_) {
        if (e->owner != &owner || e->finished) continue;
        e->cancelled = true;
        if (!e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
            e->finished = true;
        }
    }
}

size_t Engine::runningSequences(const Component& owner) const {
    size_t n = 0;
    for (auto& e : seqs_)
        if (e->owner == &owner && !e->finished) ++n;
    return n;
}

void Engine::invoke(Component& owner, std::string_view method, float seconds) {
    const ClassInfo* info = owner.classInfo();
    const MethodInfo* m = info ? info->findMethod(method) : nullptr;
    if (!m) {
        log::line(fmt::format("Invoke: {} has no method '{}'", owner.className(), method));
        return;
    }
    InvokeEntry e;
    e.owner = &owner;
    e.alive = owner.lifetime().watch();
    e.method = m;
    e.start = time_;
    e.seconds = seconds;
    e.frame = frameCount_;
    invokes_.push_back(e);
}

void Engine::cancelInvokes(const Component& owner) {
    for (auto& i : invokes_)
        if (i.owner == &owner) i.done = true;
}

void Engine::tickSequences() {
    // Only what was waiting when this step began runs now; a sequence started by another
    // one waits for its own next frame.
    size_t count = seqs_.size();
    for (size_t i = 0; i < count; ++i) {
        SeqEntry& e = *seqs_[i];
        if (e.finished || e.cancelled || e.running) continue;
        if (e.alive.expired() || e.owner->go().destroyed()) continue;
        if (e.frame >= frameCount_) continue;
        if (e.wait == Sequence::Wait::Seconds && time_ - e.waitStart + kWaitEpsilon < e.seconds) continue;
        resume(e);
    }
    std::erase_if(seqs_, [](const std::unique_ptr<SeqEntry>& e) { return e->finished || e->alive.expired(); });

    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        InvokeEntry e = invokes_[i];
        if (e.done || e.alive.expired() || e.frame >= frameCount_) continue;
        if (time_ - e.start + kWaitEpsilon < e.seconds) continue;
        invokes_[i].done = true;
        std::string err = e.method->invoke(*e.owner, std::nullopt);
        if (!err.empty()) log::line(fmt::format("Invoke: {}.{}: {}", e.owner->className(), e.method->name, err));
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.done || e.alive.expired(); });
}

// ---- objects ----------------------------------------------------------------------------------------

GameObject* Engine::createObject(std::string name) {
    Scene& s = active_ ? *active_ : *persistent_;
    GameObject* g = s.addRoot(std::make_unique<GameObject>(std::move(name)));
    return g;
}

void Engine::bringUp(GameObject& root) {
    // Collected first: an Awake may move its object to the persistent scene or destroy it.
    std::vector<Component*> comps;
    collectComponents(root, comps);
    std::vector<std::weak_ptr<char>> alive;
    for (Component* c : comps) alive.push_back(c->lifetime().watch());
    for (size_t i = 0; i < comps.size(); ++i) {
        if (alive[i].expired()) continue;
        Component* c = comps[i];
        if (c->awoken_) continue;
        c->awoken_ = true;
        c->Awake();
        if (!alive[i].expired() && c->isActiveAndEnabled()) c->OnEnable();
    }
}

GameObject* Engine::instantiate(const TemplateRef& t, std::optional<Vec3> pos, std::optional<Quat> rot,
                                GameObject* parent) {
    if (!t.def) {
        log::line("Instantiate: empty template");
        return nullptr;
    }
    SceneLoader loader(*this, t.def->file);
    std::string error;
    auto obj = loader.buildTemplate(*t.def, active_.get(), &error);
    if (!obj) {
        log::line(error);
        return nullptr;
    }
    obj->localPosition_ = pos.value_or(t.def->position);
    obj->localRotation_ = rot.value_or(obj->localRotation_);
    GameObject* raw;
    if (parent) {
        raw = parent->addChild(std::move(obj));
    } else {
        Scene& s = active_ ? *active_ : *persistent_;
        raw = s.addRoot(std::move(obj));
    }
    bringUp(*raw);
    return raw;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    if (active_)
        for (size_t i = 0; i < active_->roots().size(); ++i) active_->roots()[i]->visit(fn);
    for (size_t i = 0; i < persistent_->roots().size(); ++i) persistent_->roots()[i]->visit(fn);
}

GameObject* Engine::findObject(std::string_view path) const {
    if (active_)
        if (GameObject* g = active_->find(path)) return g;
    return persistent_->find(path);
}

Component* Engine::findComponentByClass(std::string_view className) const {
    Component* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (found || o.destroyed()) return;
        for (auto& c : o.components())
            if (c->className() == className) {
                found = c.get();
                return;
            }
    });
    return found;
}

void Engine::destroyLater(GameObject& obj) { toDestroy_.push_back(&obj); }

void Engine::collectComponents(GameObject& root, std::vector<Component*>& out) {
    root.visit([&](GameObject& o) {
        for (auto& c : o.components()) out.push_back(c.get());
    });
}

void Engine::endComponents(const std::vector<Component*>& comps) {
    // OnDisable for what was live, then OnDestroy for all; their sequences and delayed calls
    // end first, so that nothing resumes into a component on its way out.
    for (Component* c : comps) {
        cancelSequences(*c);
        cancelInvokes(*c);
        if (c->awoken_ && c->enabled_ && c->gameObject()->activeInHierarchy()) c->OnDisable();
    }
    for (Component* c : comps)
        if (c->awoken_) c->OnDestroy();
}

void Engine::destroyNow(GameObject& obj) {
    std::vector<Component*> comps;
    collectComponents(obj, comps);
    endComponents(comps);
    if (GameObject* p = obj.parent()) {
        auto& kids = p->children_;
        for (auto it = kids.begin(); it != kids.end(); ++it)
            if (it->get() == &obj) {
                auto owned = std::move(*it);
                kids.erase(it);
                p->markDirty();
                return;  // owned dies here
            }
    } else if (Scene* s = obj.scene()) {
        auto owned = s->takeRoot(&obj);
    }
}

void Engine::flushDestroyed() {
    // An OnDestroy may destroy more; loop until quiet.
    while (!toDestroy_.empty()) {
        auto batch = std::move(toDestroy_);
        toDestroy_.clear();
        // Watch each: destroying a parent frees its children, which may also be listed.
        std::vector<std::weak_ptr<char>> alive;
        for (auto* g : batch) alive.push_back(g->lifetime().watch());
        for (size_t i = 0; i < batch.size(); ++i)
            if (!alive[i].expired()) destroyNow(*batch[i]);
    }
}

// ---- contacts -------------------------------------------------------------------------------------

void Engine::dispatchTrigger(GameObject& self, GameObject& other) {
    std::vector<Component*> comps;
    for (auto& c : self.components())
        if (c->classInfo() && (c->classInfo()->moments & kMomentTrigger)) comps.push_back(c.get());
    for (Component* c : comps)
        if (c->isActiveAndEnabled()) c->OnTriggerEnter(other);
}

void Engine::dispatchCollision(GameObject& self, const Collision& col) {
    std::vector<Component*> comps;
    for (auto& c : self.components())
        if (c->classInfo() && (c->classInfo()->moments & kMomentCollision)) comps.push_back(c.get());
    for (Component* c : comps)
        if (c->isActiveAndEnabled()) c->OnCollisionEnter(col);
}

// ---- scene loading ------------------------------------------------------------------------------

void Engine::registerSceneText(const std::string& name, std::string json) { sceneTexts_[name] = std::move(json); }

std::string Engine::sceneFilePath(const std::string& name) const {
    if (sceneTexts_.count(name)) return "<" + name + ">";
    return cfg_.sceneDir + "/" + name + ".json";
}

namespace {
// A FIFO or a device in the data folder must not hang the game, nor a huge file fill it; the
// largest scene is well under a megabyte.
constexpr std::size_t kMaxSceneBytes = 64u << 20;
}  // namespace

std::string Engine::sceneText(const std::string& name, bool* found) const {
    if (auto it = sceneTexts_.find(name); it != sceneTexts_.end()) {
        *found = true;
        return it->second;
    }
    std::string text, why;
    const std::string path = sceneFilePath(name);
    const InputRead read = readInputFile(path, kMaxSceneBytes, text, why);
    if (read == InputRead::Refused) log::line(path + ": " + why + ", not a scene file");
    *found = read == InputRead::Ok;
    return text;
}

std::optional<Vec4> Engine::sceneBackdrop(const std::string& name) const {
    bool found = false;
    std::string text = sceneText(name, &found);
    if (!found) return std::nullopt;
    // The scene loader's parse, with its depth limit: the walk below recurses once a level.
    nlohmann::json doc;
    if (!SceneLoader::parse(sceneFilePath(name), text, doc, nullptr)) return std::nullopt;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) return std::nullopt;
    std::optional<Vec4> colour;
    // In hierarchy order, the first camera found decides.
    std::function<bool(const nlohmann::json&)> visit = [&](const nlohmann::json& o) {
        if (!o.is_object()) return false;
        if (auto c = o.find("components"); c != o.end() && c->is_array())
            for (const auto& comp : *c) {
                if (!comp.is_object() || comp.value("type", "") != "Camera") continue;
                auto bg = comp.find("backgroundColor");
                if (comp.value("clearFlags", "") == "color" && bg != comp.end() && bg->is_array() && bg->size() >= 3) {
                    Vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
                    for (int i = 0; i < 3; ++i)
                        if ((*bg)[i].is_number()) v[i] = std::clamp((*bg)[i].get<float>(), 0.0f, 1.0f);
                    colour = v;
                }
                return true;
            }
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (const auto& child : *ch)
                if (visit(child)) return true;
        return false;
    };
    for (const auto& o : doc["objects"])
        if (visit(o)) break;
    return colour;
}

void Engine::unloadActive() {
    if (!active_) return;
    for (auto* m : modules_) m->sceneUnloading(*active_);
    // Collected first: OnDisable and OnDestroy handlers may touch the hierarchy.
    std::vector<Component*> comps;
    for (auto& r : active_->roots()) collectComponents(*r, comps);
    endComponents(comps);
    std::erase_if(toDestroy_, [&](GameObject* g) { return g->scene() == active_.get(); });
    active_.reset();
}

bool Engine::activate(const std::string& name, const std::string& text) {
    std::string file = sceneFilePath(name);
    nlohmann::json doc;
    std::string parseError;
    if (!SceneLoader::parse(file, text, doc, &parseError)) {
        log::line(parseError);
        return false;
    }
    auto scene = std::make_unique<Scene>(name);
    SceneLoader loader(*this, file);
    std::string error;
    if (!loader.buildScene(doc, *scene, &error)) {
        log::line(error);
        return false;
    }
    unloadActive();
    active_ = std::move(scene);
    std::vector<GameObject*> roots;
    for (auto& r : active_->roots()) roots.push_back(r.get());
    for (auto* r : roots) bringUp(*r);
    loader.bindExternal(doc, *active_);
    for (auto* m : modules_) m->sceneLoaded(*active_);
    return true;
}

bool Engine::openScene(const std::string& name) {
    bool found = false;
    std::string text = sceneText(name, &found);
    if (!found) {
        log::line(fmt::format("{}: /: no such scene file", sceneFilePath(name)));
        return false;
    }
    return activate(name, text);
}

void Engine::startLoadWork(AsyncLoad& load) {
    load.work_ = std::make_shared<AsyncLoad::Work>();
    load.work_->file = sceneFilePath(load.name_);
    bool found = false;
    if (auto it = sceneTexts_.find(load.name_); it != sceneTexts_.end()) {
        std::promise<std::pair<std::string, std::string>> p;
        p.set_value({it->second, ""});
        load.work_->text = p.get_future();
        return;
    }
    (void)found;
    std::string path = load.work_->file;
    auto readAndCheck = [path]() -> std::pair<std::string, std::string> {
        std::string text, why;
        switch (readInputFile(path, kMaxSceneBytes, text, why)) {
        case InputRead::Ok: break;
        case InputRead::Missing: return {"", "no such scene file"};
        case InputRead::Refused: return {"", path + ": " + why + ", not a scene file"};
        }
        // The same check and the same line as a load at once: file, place and reason.
        nlohmann::json doc;
        std::string error;
        if (!SceneLoader::parse(path, text, doc, &error)) return {"", error};
        return {text, ""};
    };
#ifdef __EMSCRIPTEN__
    // The page has no threads (and its files are in memory already): read it now.
    std::promise<std::pair<std::string, std::string>> p;
    p.set_value(readAndCheck());
    load.work_->text = p.get_future();
#else
    // Reading and checking the text happens off the main thread; objects are made on it.
    load.work_->text = std::async(std::launch::async, readAndCheck);
#endif
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(const std::string& name) {
    // A load of a scene already on its way is that same load: repeated requests (a countdown
    // that keeps timing out every frame) never stack up copies of the scene.
    for (auto& l : loads_)
        if (l->name_ == name && !l->done_) return l;
    auto load = std::make_shared<AsyncLoad>();
    load->name_ = name;
    load->startFrame_ = frameCount_;
    // Only the oldest load works at a time; later ones of other scenes wait their turn.
    if (loads_.empty()) startLoadWork(*load);
    loads_.push_back(load);
    return load;
}

void Engine::loadSceneImmediate(const std::string& name) { immediateLoad_ = name; }

void Engine::finishLoads() {
    if (immediateLoad_) {
        std::string name = *immediateLoad_;
        immediateLoad_.reset();
        openScene(name);
        // A background load of the same scene is answered by this one.
        for (auto& l : loads_)
            if (l->name_ == name && !l->done_) {
                if (l->work_ && l->work_->text.valid()) l->work_->text.wait();
                l->done_ = true;
                l->progress_ = 1.0f;
            }
        std::erase_if(loads_, [](auto& l) { return l->done_; });
        if (!loads_.empty() && !loads_.front()->work_) {
            loads_.front()->startFrame_ = frameCount_;
            startLoadWork(*loads_.front());
        }
        return;
    }
    if (loads_.empty()) return;
    auto load = loads_.front();
    if (!load->work_ || !load->work_->text.valid()) return;
    if (cfg_.deterministicLoads && load->startFrame_ >= frameCount_) return;  // at least one frame
    if (load->work_->text.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    if (!load->allowSceneActivation) {
        load->progress_ = 0.9f;
        return;
    }
    auto [text, err] = load->work_->text.get();
    loads_.erase(loads_.begin());
    load->done_ = true;
    load->progress_ = 1.0f;
    if (!err.empty()) {
        load->failed_ = true;
        // A missing file is said here; a bad one already comes as its whole line.
        log::line(err.rfind(load->work_->file, 0) == 0 ? err : fmt::format("{}: /: {}", load->work_->file, err));
    } else if (!activate(load->name_, text)) {
        load->failed_ = true;
    }
    if (!loads_.empty()) {
        loads_.front()->startFrame_ = frameCount_;
        startLoadWork(*loads_.front());
    }
}

std::unique_ptr<Scene> Engine::buildScene(const std::string& name, const std::string& text, std::string* error) {
    nlohmann::json doc;
    if (!SceneLoader::parse(sceneFilePath(name), text, doc, error)) return nullptr;
    auto scene = std::make_unique<Scene>(name);
    SceneLoader loader(*this, sceneFilePath(name));
    if (!loader.buildScene(doc, *scene, error)) return nullptr;
    return scene;
}

// ---- templates --------------------------------------------------------------------------------------

Vec3 TemplateRef::position() const { return def ? def->position : Vec3(0.0f); }
void TemplateRef::setPosition(Vec3 p) {
    if (def) def->position = p;
}

}  // namespace rp
