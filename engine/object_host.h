#pragma once
// What the objects and components of a scene, and the scene files they are read from, ask of
// the run that holds them: timed sequences, delayed calls, deferred destruction, the loaded
// objects and the scene texts. The engine (engine.h) is that run; since it makes objects and
// components, loads scenes and drives them, the object model below it reaches it through
// this interface alone.
#include <functional>
#include <string>
#include <string_view>

#include "engine/sequence.h"

namespace rp {

class Component;
class GameObject;
class Scene;

class ObjectHost {
public:
    // The host of the run, or nullptr when there is none (objects a test makes by themselves).
    static ObjectHost* current();

    // ---- components
    // A component going away while a phase runs (a handler ended a scene, removed a
    // component): the phase skips it. Called by ~Component.
    virtual void forgetDuringPhase(const Component* c) = 0;
    virtual void startSequence(Component& owner, Sequence seq) = 0;
    virtual void invoke(Component& owner, std::string_view method, float seconds) = 0;
    virtual void cancelSequences(const Component& owner) = 0;
    virtual void cancelInvokes(const Component& owner) = 0;

    // ---- objects
    // The object and its subtree go at the end of the frame.
    virtual void destroyLater(GameObject& obj) = 0;
    // The objects that survive scene loads.
    virtual Scene& persistentScene() = 0;
    // Over the loaded scenes: the active scene, then the persistent objects.
    virtual void forEachObject(const std::function<void(GameObject&)>& fn) const = 0;
    virtual GameObject* findObject(std::string_view path) const = 0;
    virtual Component* findComponentByClass(std::string_view className) const = 0;

    // ---- scene files
    // The text of scene NAME (a registered one, else its file); `found` says whether there is one.
    virtual std::string sceneText(const std::string& name, bool* found) const = 0;
    virtual std::string sceneFilePath(const std::string& name) const = 0;

protected:
    ObjectHost() = default;
    ~ObjectHost() = default;
    ObjectHost(const ObjectHost&) = delete;
    ObjectHost& operator=(const ObjectHost&) = delete;
    // The host makes itself current while it lives, and no one else sets it.
    static void setCurrent(ObjectHost* host);
};

}  // namespace rp
