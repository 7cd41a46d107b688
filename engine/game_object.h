#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace rp {

class Component;
class Scene;
struct ClassInfo;

// An entity of a scene: a name, a tag, an active flag, a placement relative to its parent,
// ordered children and components. Objects are owned by their parent (roots by their scene).
class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    // Own flag and the effective one (false under an inactive parent).
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs OnEnable of every component that becomes effective, in hierarchy order;
    // deactivating runs OnDisable and ends the timed sequences of those components.
    void SetActive(bool on);

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Takes ownership; keeps the child's world placement when `keepWorld` is set.
    GameObject* addChild(std::unique_ptr<GameObject> child, bool keepWorld = false);
    // Finds a descendant by a path of names joined by '/'.
    GameObject* findChild(std::string_view path) const;
    std::string path() const;

    // Placement. Local values are relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 degrees);
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const;
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    void setEulerAngles(Vec3 degrees);
    Mat4 localToWorld() const;
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    void lookAt(Vec3 target, Vec3 up = kUp);
    // Rotates the object about an axis through `point`, moving it along the circle.
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    // Rotates about an axis given in the object's own space.
    void rotateLocal(Vec3 axis, float degrees);
    // Placement changes are counted so that physics can tell a teleport from its own motion.
    unsigned placementVersion() const { return placementVersion_; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* addComponent(std::unique_ptr<Component> c, const ClassInfo* info);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(std::string_view className) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Deferred: the object and its subtree go at the end of the frame.
    void Destroy();
    bool destroyed() const { return destroyed_; }
    // Survives scene loads.
    void DontDestroyOnLoad();
    bool persistent() const { return persistent_; }

    // Walks the subtree in hierarchy order (this object first).
    void visit(const std::function<void(GameObject&)>& fn);

    Lifetime& lifetime() { return lifetime_; }

    // Scene-wide look-ups over the loaded scenes (the active scene, then the persistent objects).
    static GameObject* Find(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend class Engine;
    friend class SceneLoader;
    friend class Component;
    void updateActive(bool parentActive, bool notify);
    void setScene(Scene* s);
    void markDirty();
    void invalidateWorld();

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when placed in a loaded scene
    bool destroyed_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    unsigned placementVersion_ = 0;
    Lifetime lifetime_;
};

}  // namespace rp

#include "engine/component.h"
#include "engine/registry.h"

namespace rp {

// The root objects of one scene, in order, and the templates its file holds. The engine has
// the active scene and the persistent objects (engine.h).
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    const std::string& name() const { return name_; }
    GameObject* addRoot(std::unique_ptr<GameObject> obj);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* find(std::string_view path) const;
    // Components that take part in a moment, in hierarchy order; rebuilt after a change.
    const std::vector<Component*>& componentsFor(Moment m);
    void markDirty() { dirty_ = true; }
    std::map<std::string, TemplateRef, std::less<>> templates;

private:
    friend class GameObject;
    friend class Engine;
    std::unique_ptr<GameObject> takeRoot(GameObject* obj);
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool dirty_ = true;
    std::map<unsigned, std::vector<Component*>> lists_;
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    addComponent(std::move(c), classInfoFor(typeid(T)));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    const_cast<GameObject*>(this)->visit([&](GameObject& o) {
        if (!includeInactive && !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace rp
