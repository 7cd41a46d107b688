#pragma once
// Scene files (platform-internal: game code never sees JSON).
//
// A scene file is a JSON object:
//   { "include":   [ "FILE", ... ],                   scene files whose templates this scene has
//                                                     too ("FILE.json" beside it, holding only
//                                                     "templates"; their names must not clash)
//     "templates": { "NAME": OBJECT, ... },          stored definitions for Instantiate
//     "objects":   [ OBJECT, ... ],                   the root objects, in order
//     "bindings":  [ { "event": "Class.field", "target": "@path", "component": "Class",
//                      "method": "Name", "arg": "text" }, ... ] }
//                  listeners this scene adds to an event list of an object that outlives
//                  it (the ad manager's onRewardedAdComplete); they go with the scene.
// OBJECT: { "name": "...", "tag": "...", "active": true, "position": [x, y, z],
//           "rotation": [pitch, yaw, roll] (degrees), "scale": [x, y, z] or one number,
//           "components": [ { "type": "Class", FIELD: VALUE, ... } ], "children": [ OBJECT ] }
// An OBJECT may instead be { "template": "NAME", KEY: VALUE ..., "set": { "CHILD/PATH":
// { "Class": { FIELD: VALUE } } }, "add": { "CHILD/PATH": { "components": [ ... ],
// "children": [ OBJECT ] } } }: a copy of template NAME's definition with its own name,
// tag, active, position, rotation or scale, fields of components set anew ("." is the
// copy's root, "A/B" its child B of child A; the first component of that class), and
// components and children added after the template's own there. Everything else comes from
// the template: a shared file writes a thing many scenes hold once. A template may itself
// be such a copy of another (a bike as a level has it: the bike, and the level's parts).
// Field values: numbers, booleans, strings, arrays for vectors and lists, objects for records;
// "@a/b/c" names an object by its path from a root of this scene (or of the persistent
// objects), "@." the component's own object and "@./a" a descendant of it; a reference to a
// component names the object that carries it. Sound clips, textures and templates are names.
// Event lists are arrays of { "target": "@path", "component": "Class", "method": "Name",
// "arg": "text" }.
// Every problem fails the whole load with one line: "FILE: /json/pointer: reason", quoting at
// most a short excerpt of the file. Numbers must be finite and within a million either way
// (scales within a thousand); ints within the range of an int. Nesting is limited to
// SceneLoader::kMaxDepth levels of JSON objects and arrays.
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object_host.h"
#include "engine/registry.h"

namespace rp {

struct TemplateDef {
    nlohmann::json def;
    std::string file;
    std::string where;  // JSON pointer of the definition, for messages
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct LoadError {
    std::string where;
    std::string reason;
};

class SceneLoader {
public:
    // Far beyond any scene made (they nest 16 levels), and far from the stack's end.
    static constexpr int kMaxDepth = 64;
    // Parses scene text; false with `error` set to the one line, placed at the JSON pointer
    // the parser had reached (a syntax error, a number beyond a double, too deep a nesting).
    static bool parse(const std::string& file, const std::string& text, nlohmann::json& doc, std::string* error);

    SceneLoader(ObjectHost& host, std::string file) : host_(host), file_(std::move(file)) {}
    // Builds every object of `doc` into `scene` (not yet brought to life). False with `error`
    // set on any problem; the scene is then left partly built and must be dropped.
    bool buildScene(const nlohmann::json& doc, Scene& scene, std::string* error);
    // Builds one copy of a template; its root is returned detached, not yet brought to life.
    std::unique_ptr<GameObject> buildTemplate(const TemplateDef& def, Scene* refScene, std::string* error);
    // Resolves the scene's "bindings" section once the scene is installed.
    void bindExternal(const nlohmann::json& doc, Scene& scene);

private:
    struct Pending {
        Component* component;
        const ClassInfo* info;
        const nlohmann::json* json;
        std::string where;
    };
    std::unique_ptr<GameObject> buildObject(const nlohmann::json& j, const std::string& where);
    void includeTemplates(const nlohmann::json& list, Scene& scene);
    void addTemplate(Scene& scene, const std::string& name, const nlohmann::json& def, const std::string& file,
                     const std::string& where);
    // The definition an object naming a template stands for, kept for the fields to read.
    const nlohmann::json& instanceOf(const nlohmann::json& j, const std::string& where);
    // The definition of copy `j`: its template's, with the copy's own keys, fields and additions.
    nlohmann::json copyOf(const nlohmann::json& j, const std::string& where, int depth);
    // The object at "CHILD/PATH" ("." itself) of definition `def`, a copy of template `name`.
    void setFields(nlohmann::json& def, const nlohmann::json& set, const std::string& where, const std::string& name);
    void addParts(nlohmann::json& def, const nlohmann::json& add, const std::string& where, const std::string& name);
    nlohmann::json* childOf(nlohmann::json& def, const std::string& path, const std::string& where, const std::string& name);
    void fillFields(const Pending& p);
    void fillValue(const FieldType& t, void* field, const nlohmann::json& v, const std::string& where,
                   GameObject& self);
    void* resolveRef(const FieldType& t, const nlohmann::json& v, const std::string& where, GameObject& self);
    GameObject* resolvePath(const std::string& text, const std::string& where, GameObject& self);
    void fillEvents(EventList& list, const nlohmann::json& v, const std::string& where, GameObject& self);
    [[noreturn]] void fail(const std::string& where, const std::string& reason);

    ObjectHost& host_;
    std::string file_;
    Scene* scene_ = nullptr;
    GameObject* templateRoot_ = nullptr;  // while building a template copy
    std::vector<Pending> pending_;
    std::deque<nlohmann::json> instances_;  // the definitions instanceOf made; pending_ points into them
    int instanceDepth_ = 0;                 // templates whose objects name templates, nested
};

}  // namespace rp
