#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/sequence.h"

namespace rp {

class GameObject;
struct ClassInfo;
const ClassInfo* classInfoFor(const std::type_info& t);

// What a collision report carries: the other object, the relative velocity of the two
// bodies at the moment they met, and the contact points.
struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
};
struct Collision {
    GameObject* gameObject = nullptr;  // the other object
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
};

// Engine moments a component class overrides; the engine calls only those.
enum Moment : unsigned {
    kMomentStart = 1u << 0,
    kMomentUpdate = 1u << 1,
    kMomentLateUpdate = 1u << 2,
    kMomentFixedUpdate = 1u << 3,
    kMomentGUI = 1u << 4,
    kMomentTrigger = 1u << 5,
    kMomentCollision = 1u << 6,
    kMomentAll = 1u << 7,  // every component, whatever it overrides
};

// A behaviour attached to a scene object. Each engine moment is its own virtual function;
// the class registry records which ones a class overrides (see registry.h).
class Component {
public:
    virtual ~Component();

    // Created: once, when the component is made (scene load, copy, AddComponent),
    // after its fields are filled and before any first frame in the scene.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // First frame: before the component's first every-frame step, only while active.
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
    // Contacts, reported after the physics step in which they began.
    virtual void OnTriggerEnter(GameObject& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& c) { (void)c; }

    GameObject* gameObject() const { return gameObject_; }
    GameObject& go() const { return *gameObject_; }
    const std::string& className() const;
    const ClassInfo* classInfo() const;
    // The number of the component's registered class (dense, from 0), or -1 when its class
    // was never registered (a test's own class). See componentAs below.
    int classIndex() const {
        if (classIndex_ == kIndexUnknown) resolveClassIndex();
        return classIndex_;
    }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // Timed sequences: the first step runs inside this call, up to its first wait.
    void StartCoroutine(Sequence seq);
    void StopAllCoroutines();
    // Runs the bindable method `method` once after `seconds` of game-speed time.
    void Invoke(std::string_view method, float seconds);
    void CancelInvoke();

    Lifetime& lifetime() { return lifetime_; }

private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    static constexpr int kIndexUnknown = -2;
    void resolveClassIndex() const;
    GameObject* gameObject_ = nullptr;
    mutable const ClassInfo* info_ = nullptr;
    mutable int classIndex_ = kIndexUnknown;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    Lifetime lifetime_;
};

namespace detail {
// Whether registered class number i is a T: 0 not known yet, 1 yes, -1 no.
template <class T>
std::vector<signed char>& castVerdicts() {
    static std::vector<signed char> verdicts;
    return verdicts;
}
}  // namespace detail

// `c` as a T, or nullptr when it is not one: what dynamic_cast answers, at the price of a
// table read. libstdc++'s dynamic_cast compares type names with strcmp along the class chain,
// which made component look-ups a quarter of a frame; here the answer is worked out once per
// registered class and T. Components of unregistered classes take the dynamic_cast.
template <class T>
T* componentAs(Component* c) {
    static_assert(std::is_base_of_v<Component, T>, "components are looked up by component classes");
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        int i = c->classIndex();
        if (i < 0) return dynamic_cast<T*>(c);
        auto& verdicts = detail::castVerdicts<std::remove_cv_t<T>>();
        if (static_cast<size_t>(i) >= verdicts.size()) verdicts.resize(static_cast<size_t>(i) + 1, 0);
        signed char& v = verdicts[static_cast<size_t>(i)];
        if (v == 0) v = dynamic_cast<T*>(c) ? 1 : -1;
        return v > 0 ? static_cast<T*>(c) : nullptr;
    }
}
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<T>(const_cast<Component*>(c));
}

}  // namespace rp
