/*
 * Implements the object tree of a scene: who owns whom, what is effectively active, where things
 * stand in the world, and which components belong to which moment of the frame. Objects hold their
 * children and components through unique_ptr, and a scene holds its roots the same way, so moving
 * an object between owners means handing over that pointer. Changes pass down the tree (scene
 * pointer, active state, placement count), while world placement is computed upwards through the
 * parents on demand. Structural changes set the scene's dirty flag, and componentsFor rebuilds its
 * lists at the next request.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cassert>

#include "engine/object_host.h"

namespace rp {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then our components: a component's destructor may still look at us.
    children_.clear();
    // The explicit clears fix the order: left to the implicit member destruction, components_
    // would go before children_, being declared after it.
    components_.clear();
    lifetime_.end();
}

void GameObject::markDirty() {
    if (scene_) scene_->markDirty();
}

void GameObject::setScene(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setScene(s);
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr);
    updateActive(parentActive, true);
}

// Recomputes the effective state and stops where it is unchanged, since nothing below can have
// changed either. For example, SetActive(true) under an inactive parent leaves now and was both
// false; the child comes on later, when the parent passes true down. With notify false only the
// flags move: no handlers run and no sequences end.
void GameObject::updateActive(bool parentActive, bool notify) {
    bool now = parentActive && activeSelf_ && scene_ != nullptr;
    bool was = activeInHierarchy_;
    if (now == was) return;
    if (now) {
        activeInHierarchy_ = true;
        if (notify) {
            for (size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                // Components that have not had Awake yet are passed over, so OnEnable cannot
                // precede Awake.
                if (c->awoken_ && c->enabled_) c->OnEnable();
            }
        }
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActive(true, notify);
    } else {
        // Children first, as the whole subtree goes dark together.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActive(false, notify);
        activeInHierarchy_ = false;
        if (notify) {
            for (size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                // Sequences end even for components that are disabled and so get no OnDisable.
                if (ObjectHost* host = ObjectHost::current()) host->cancelSequences(*c);
                if (c->awoken_ && c->enabled_) c->OnDisable();
            }
        }
    }
}

GameObject* GameObject::addChild(std::unique_ptr<GameObject> child, bool keepWorld) {
    assert(child && "addChild needs an object");
    Vec3 wp{};
    Quat wr{};
    // Read before parent_ changes, because position() and rotation() go through the parent. Scale
    // is not preserved: the child keeps its local scale and takes on the new parent's as well.
    if (keepWorld) {
        wp = child->position();
        wr = child->rotation();
    }
    GameObject* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    raw->setScene(scene_);
    raw->updateActive(activeInHierarchy_, false);
    if (keepWorld) {
        raw->setPosition(wp);
        raw->setRotation(wr);
    }
    markDirty();
    return raw;
}

// An empty path yields this object. At each level the first living child of that name is taken
// without backtracking: with two children "A", "A/B" looks for B only in the first.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part && !c->destroyed_) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

// No world values are cached, so this only counts. Descendants are counted too, because moving a
// parent moves them in the world.
void GameObject::invalidateWorld() {
    ++placementVersion_;
    for (auto& c : children_) c->invalidateWorld();
}

void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    invalidateWorld();
}
void GameObject::setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    invalidateWorld();
}
void GameObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    invalidateWorld();
}
void GameObject::setLocalEulerAngles(Vec3 d) { setLocalRotation(eulerDegrees(d)); }

// The factors apply right to left: scale, then rotation, then translation. Each call walks up to
// the root, so the cost grows with depth.
Mat4 GameObject::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * local : local;
}

Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    return Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f));
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies per axis and ignores rotations in between, so it is only approximate under a rotated,
// unevenly scaled chain. A child turned 90 degrees about z under scale (2,1,1) reports (2,1,1),
// though the stretch runs along its own y axis.
Vec3 GameObject::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 GameObject::eulerAngles() const { return toEulerDegrees(rotation()); }

void GameObject::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    // Undoes the parent's matrix: under a parent at x = 10 with scale 2, world x = 12 becomes
    // local x = 1. This needs a nonzero scale on every axis of the ancestors, or the matrix has no
    // inverse.
    setLocalPosition(Vec3(glm::inverse(parent_->localToWorld()) * Vec4(world, 1.0f)));
}

void GameObject::setRotation(Quat world) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void GameObject::setEulerAngles(Vec3 d) { setRotation(eulerDegrees(d)); }

void GameObject::lookAt(Vec3 target, Vec3 upHint) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    setRotation(lookRotation(dir, upHint));
}

void GameObject::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    setPosition(point + q * (position() - point));
    // Multiplying by q on the left turns about a world axis; rotateLocal multiplies on the right
    // to turn about the object's own.
    setRotation(q * rotation());
}

void GameObject::rotateLocal(Vec3 axis, float degrees) {
    setLocalRotation(localRotation_ * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, const ClassInfo* info) {
    assert(c && "addComponent needs a component");
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->info_ = info;
    components_.push_back(std::move(c));
    markDirty();
    // Added at run time to a live object: it comes to life at once.
    if (scene_ && ObjectHost::current() && !raw->awoken_) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake runs even on an inactive object, while OnEnable waits until updateActive turns the
        // object on.
        if (activeInHierarchy_ && raw->enabled_) raw->OnEnable();
    }
    return raw;
}

Component* GameObject::GetComponent(std::string_view className) const {
    for (auto& c : components_)
        if (c->className() == className) return c.get();
    return nullptr;
}

void GameObject::Destroy() {
    if (destroyed_) return;
    // The whole subtree is marked at once, so look-ups skip it from now on, but only the top
    // object is queued. The memory stays valid until the host removes it.
    visit([](GameObject& o) { o.destroyed_ = true; });
    if (ObjectHost* host = ObjectHost::current()) host->destroyLater(*this);
}

void GameObject::DontDestroyOnLoad() {
    if (persistent_) return;
    ObjectHost* e = ObjectHost::current();
    assert(e && "DontDestroyOnLoad needs an engine");
    // Only a root can move to the persistent objects; a child takes its root along.
    GameObject* root = this;
    while (root->parent_) root = root->parent_;
    // A child attached after its root became persistent may lack the flag itself, yet it already
    // lives with that root.
    if (root->persistent_) return;
    Scene* from = root->scene_;
    if (!from || from == &e->persistentScene()) {
        root->visit([](GameObject& o) { o.persistent_ = true; });
        return;
    }
    auto owned = from->takeRoot(root);
    if (!owned) return;
    root->visit([](GameObject& o) { o.persistent_ = true; });
    e->persistentScene().addRoot(std::move(owned));
}

void GameObject::visit(const std::function<void(GameObject&)>& fn) {
    fn(*this);
    // Indexing instead of iterators lets fn append children during the walk; they are visited too.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

GameObject* GameObject::Find(std::string_view path) {
    ObjectHost* host = ObjectHost::current();
    return host ? host->findObject(path) : nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    ObjectHost* host = ObjectHost::current();
    if (!host) return nullptr;
    GameObject* found = nullptr;
    host->forEachObject([&](GameObject& o) {
        // The walk cannot be stopped early, so the test on found keeps the first match.
        if (!found && o.activeInHierarchy() && !o.destroyed() && o.CompareTag(tag)) found = &o;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    if (ObjectHost* host = ObjectHost::current())
        host->forEachObject([&](GameObject& o) {
            if (o.activeInHierarchy() && !o.destroyed() && o.CompareTag(tag)) out.push_back(&o);
        });
    return out;
}

// ---- the component's side of its object -----------------------------------------------------

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object only the flag changes; updateActive reads it when the object comes on.
    if (gameObject_ && gameObject_->activeInHierarchy() && awoken_) {
        if (on)
            OnEnable();
        else
            OnDisable();
    }
    if (gameObject_) gameObject_->markDirty();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !gameObject_->destroyed();
}

// ---- Scene ----------------------------------------------------------------------------------

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

GameObject* Scene::addRoot(std::unique_ptr<GameObject> obj) {
    GameObject* raw = obj.get();
    raw->parent_ = nullptr;
    roots_.push_back(std::move(obj));
    // The scene must be set first, since updateActive treats an object without a scene as
    // inactive. No handlers run here.
    raw->setScene(this);
    raw->updateActive(true, false);
    dirty_ = true;
    return raw;
}

// Hands ownership to the caller, or returns null if obj is not a root here. The object's scene
// pointer still names this scene until it is placed elsewhere.
std::unique_ptr<GameObject> Scene::takeRoot(GameObject* obj) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() == obj) {
            auto owned = std::move(*it);
            roots_.erase(it);
            dirty_ = true;
            return owned;
        }
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || r->destroyed()) continue;
        if (slash == std::string_view::npos) return r.get();
        // If the rest of the path is missing under this root, a later root of the same name is
        // tried.
        if (GameObject* g = r->findChild(path.substr(slash + 1))) return g;
    }
    return nullptr;
}

// The lists include inactive and disabled components, so callers must filter. The returned
// reference is good only until the next rebuild, so a caller whose handlers may change the scene
// needs its own copy.
const std::vector<Component*>& Scene::componentsFor(Moment m) {
    if (dirty_) {
        lists_.clear();
        for (auto& r : roots_)
            r->visit([this](GameObject& o) {
                for (auto& c : o.components()) {
                    const ClassInfo* info = c->classInfo();
                    // A component without class info counts as taking part in every moment.
                    unsigned moments = (info ? info->moments : ~0u) | kMomentAll;
                    for (unsigned bit = 1; bit <= kMomentAll; bit <<= 1)
                        if (moments & bit) lists_[bit].push_back(c.get());
                }
            });
        dirty_ = false;
    }
    static const std::vector<Component*> none;
    auto it = lists_.find(m);
    return it == lists_.end() ? none : it->second;
}

}  // namespace rp
