#pragma once
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"
#include "platform/sequence.h"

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
    GameObject* gameObject_ = nullptr;
    mutable const ClassInfo* info_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    Lifetime lifetime_;
};

}  // namespace rp
