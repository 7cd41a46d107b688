/*
 * Turns scene JSON into a tree of game objects in two passes. The first pass builds the objects
 * and queues each component with its JSON in pending_. The second fills the fields, when the
 * objects that references name already exist. An object that names a template is first expanded
 * into a plain definition held in instances_, then goes through the same building code. Problems
 * are thrown as LoadError from any depth and become one line of text at the entry points, each of
 * which sets scene_ for the lookups below it. bindExternal runs last and relies on the checks
 * buildScene made on the same document.
 */
#include "engine/scene_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/log.h"

namespace rp {

using nlohmann::json;

// Does not return, so callers use what they have just checked without an else branch: a pointer
// tested with `if (!x) fail(...)` is non-null on the next line. An empty pointer, meaning the
// whole document, is shown as "/".
void SceneLoader::fail(const std::string& where, const std::string& reason) {
    throw LoadError{where.empty() ? std::string("/") : where, reason};
}

// One line, however long or strange the file: the pointer and the reason are quoted short,
// with control bytes shown.
static std::string errorLine(const std::string& file, const LoadError& e) {
    return fmt::format("{}: {}: {}", file, log::excerpt(e.where, 160), log::excerpt(e.reason, 200));
}

namespace {

constexpr double kMaxMagnitude = 1e6;  // any number a scene sets: far beyond any level's size
constexpr double kMaxScale = 1e3;

// A key as a JSON pointer writes it.
std::string pointerKey(const std::string& key) {
    // Each character is escaped once in a single pass, so the '~' of an escape is not escaped
    // again: "a/b~c" becomes "a~1b~0c".
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Where the parser is, as a JSON pointer, kept up to date by the parse callback.
struct ParsePlace {
    // One open object or array. In an array, index is the last element counted, -1 before the
    // first. In an object, key is the last key read, which stays in place while its value is being
    // parsed.
    struct Level {
        bool array = false;
        long index = -1;
        std::string key;
    };
    std::vector<Level> levels;
    // Where a failure is: in the innermost array, the element after the last one finished
    // (a scalar is counted only once it has been read whole).
    std::string pointer() const {
        std::string p;
        for (size_t i = 0; i < levels.size(); ++i) {
            const Level& l = levels[i];
            // Only the innermost level gets the +1. An outer array counted its element when the
            // nested container opened, so its index is already right. A failure after "name": in
            // {"objects":[{"name": gives /objects/0/name, and one at the third item of [1, 2,
            // gives /2.
            const long index = i + 1 == levels.size() ? l.index + 1 : l.index;
            p += "/" + (l.array ? std::to_string(index < 0 ? 0 : index) : pointerKey(l.key));
        }
        return p.empty() ? "/" : p;
    }
    // A value starts at the current level: an array counts it.
    void value() {
        if (!levels.empty() && levels.back().array) ++levels.back().index;
    }
};

// Thrown from the parse callback to abandon json::parse at once. Being unrelated to the json
// exceptions, it gets its own catch and its own message.
struct TooDeep {};

// A number a scene sets: finite, within `limit` either way. A float cannot hold a larger
// double, and nothing in a level is a million metres away or a thousand times its size.
float numberOf(const json& v, const std::string& where, double limit = kMaxMagnitude) {
    if (!v.is_number()) throw LoadError{where, "expected a number, got " + log::excerpt(v.dump())};
    const double d = v.get<double>();
    // The finiteness test stands apart because a comparison with NaN is false and would let it
    // through. The limit itself is allowed: 1e6 passes and 1000001 does not.
    if (!std::isfinite(d) || std::fabs(d) > limit)
        throw LoadError{where, fmt::format("{:g} is out of range (at most {:g} either way)", d, limit)};
    return static_cast<float>(d);
}

// With allowScalar one number fills all three axes, so 2 gives (2, 2, 2). A wrong shape is
// reported at the value itself, a number out of range at its own element, such as /scale/1.
Vec3 vec3Of(const json& v, const std::string& where, bool allowScalar, double limit = kMaxMagnitude) {
    if (allowScalar && v.is_number()) {
        float s = numberOf(v, where, limit);
        return {s, s, s};
    }
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw LoadError{where, "expected [x, y, z]"};
    return {numberOf(v[0], where + "/0", limit), numberOf(v[1], where + "/1", limit),
            numberOf(v[2], where + "/2", limit)};
}

}  // namespace

// On failure doc keeps what it held, since it is assigned only after the whole text has parsed.
// `place` is declared outside the try block so that the handlers can still ask it where the parser
// stopped.
bool SceneLoader::parse(const std::string& file, const std::string& text, json& doc, std::string* error) {
    ParsePlace place;
    auto track = [&](int depth, json::parse_event_t event, json& parsed) -> bool {
        using E = json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                // The outermost container arrives with depth 0, so 64 nested levels pass and the
                // 65th throws. The throw comes before the container is counted or pushed, so
                // pointer() names the container that went too deep.
                if (depth >= kMaxDepth) throw TooDeep{};
                // The parent array must count this container before the new level goes on top,
                // because value() looks at the last level alone. Swapped, the new level would
                // count itself and the parent's index would lag by one.
                place.value();
                place.levels.push_back({event == E::array_start, -1, {}});
                break;
            case E::object_end:
            case E::array_end:
                if (!place.levels.empty()) place.levels.pop_back();
                break;
            case E::key:
                if (!place.levels.empty() && parsed.is_string()) place.levels.back().key = parsed.get<std::string>();
                break;
            case E::value: place.value(); break;
        }
        // Returning false would make the parser drop the value from the document, so each event
        // answers true: the callback watches and filters nothing.
        return true;
    };
    try {
        doc = json::parse(text, track);
        return true;
    } catch (const TooDeep&) {
        if (error)
            *error = errorLine(file, {place.pointer(), fmt::format("nested deeper than {} levels", kMaxDepth)});
    } catch (const json::parse_error& e) {
        if (error) *error = errorLine(file, {place.pointer(), fmt::format("malformed JSON at byte {}", e.byte)});
    } catch (const json::exception& e) {
        // A number beyond a double (1e400) and the like: the parser says what, the place says where.
        std::string what = e.what();
        // Library messages open with a tag in brackets, such as "[json.exception.out_of_range.406]
        // number overflow parsing '1e400'". Cutting after the first "] " leaves the readable part.
        if (size_t at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
        if (error) *error = errorLine(file, {place.pointer(), what});
    }
    return false;
}

bool SceneLoader::buildScene(const json& doc, Scene& scene, std::string* error) {
    scene_ = &scene;
    try {
        if (!doc.is_object()) fail("", "a scene file holds a JSON object");
        for (auto& [key, value] : doc.items())
            if (key != "objects" && key != "templates" && key != "bindings" && key != "scene" && key != "include")
                fail("/" + pointerKey(key), "unknown key (expected objects, templates, include or bindings)");
        if (doc.contains("include")) includeTemplates(doc["include"], scene);
        if (doc.contains("templates")) {
            const json& t = doc["templates"];
            if (!t.is_object()) fail("/templates", "templates are a JSON object of name: definition");
            // Templates may name each other in any order: the name inside a definition is looked
            // up when a copy is made, not when the definition is stored.
            for (auto& [name, def] : t.items()) addTemplate(scene, name, def, file_, "/templates/" + pointerKey(name));
        }
        if (doc.contains("objects")) {
            const json& objs = doc["objects"];
            if (!objs.is_array()) fail("/objects", "objects are a JSON array");
            for (size_t i = 0; i < objs.size(); ++i)
                scene.addRoot(buildObject(objs[i], fmt::format("/objects/{}", i)));
        }
        // References are resolved once every object exists, so they may point forwards.
        for (auto& p : pending_) fillFields(p);
        if (doc.contains("bindings") && !doc["bindings"].is_array()) fail("/bindings", "bindings are a JSON array");
        if (doc.contains("bindings")) {
            // Checked now, bound once the scene is installed.
            const json& b = doc["bindings"];
            for (size_t i = 0; i < b.size(); ++i) {
                std::string where = fmt::format("/bindings/{}", i);
                const json& e = b[i];
                if (!e.is_object() || !e.contains("event") || !e["event"].is_string())
                    fail(where, "a binding needs \"event\": \"Class.field\"");
                std::string ev = e["event"].get<std::string>();
                // "Door.onOpen" splits at the first dot into class "Door" and field "onOpen".
                // Without a dot the owner stays null and the next check refuses it, so the
                // substr(dot + 1) below has a real position to work from.
                size_t dot = ev.find('.');
                const ClassInfo* owner = dot == std::string::npos ? nullptr : findClass(ev.substr(0, dot));
                if (!owner) fail(where + "/event", "unknown class in '" + ev + "'");
                const FieldInfo* f = owner->findField(ev.substr(dot + 1));
                if (!f || f->type->kind != FieldKind::Events)
                    fail(where + "/event", "'" + ev + "' is not an event list");
                // A dry run: fillEvents does its full check of target, component, method and
                // argument, and the list it fills is thrown away. "event" is erased from a copy of
                // the entry because fillEvents refuses keys it does not know.
                EventList probe;
                json list = json::array({e});
                list[0].erase("event");
                // The probe target is any object: paths resolve from the roots.
                GameObject dummy("binding");
                fillEvents(probe, list, where, dummy);
            }
        }
    } catch (const LoadError& e) {
        if (error) *error = errorLine(file_, e);
        return false;
    } catch (const json::exception& e) {
        // Errors from the json library itself, such as a value read as the wrong type, carry no
        // place in the scene, so they are reported at the root.
        if (error) *error = errorLine(file_, LoadError{"/", e.what()});
        return false;
    }
    return true;
}

// refScene may be null: paths then resolve within the copy and among the persistent objects, and a
// template looked up by name fails. def must outlive the call, because pending_ points into
// def.def. Errors name def.file, which may be an included file and not the one this loader was
// made for.
std::unique_ptr<GameObject> SceneLoader::buildTemplate(const TemplateDef& def, Scene* refScene, std::string* error) {
    scene_ = refScene;
    // Entries left by an earlier build hold raw pointers to components that may be gone by now, so
    // they must not reach the loop below.
    pending_.clear();
    try {
        auto root = buildObject(def.def, def.where);
        // Set after building, since the root does not exist earlier and paths are first resolved
        // in fillFields. Each way out resets it: on failure the root is destroyed as the try block
        // unwinds, and the pointer would be left dangling.
        templateRoot_ = root.get();
        for (auto& p : pending_) fillFields(p);
        templateRoot_ = nullptr;
        return root;
    } catch (const LoadError& e) {
        templateRoot_ = nullptr;
        if (error) *error = errorLine(def.file, e);
    } catch (const json::exception& e) {
        templateRoot_ = nullptr;
        if (error) *error = errorLine(def.file, LoadError{def.where, e.what()});
    }
    return nullptr;
}

void SceneLoader::addTemplate(Scene& scene, const std::string& name, const json& def, const std::string& file,
                              const std::string& where) {
    // Where a name comes from must be plain: two definitions of one name would make the
    // scene depend on the order of its files.
    if (scene.templates.count(name)) fail(where, "template '" + log::excerpt(name) + "' is defined twice");
    auto d = std::make_shared<TemplateDef>();
    // A copy, because the source may not last: for an included file the parsed document is a local
    // of includeTemplates. Apart from being an object with a valid position, the definition is not
    // checked here. Its other errors appear when a copy is built.
    d->def = def;
    d->file = file;
    d->where = where;
    if (!def.is_object()) fail(where, "a template is an object definition");
    if (def.contains("position")) d->position = vec3Of(def["position"], where + "/position", false);
    TemplateRef ref;
    ref.def = d;
    scene.templates[name] = ref;
}

void SceneLoader::includeTemplates(const json& list, Scene& scene) {
    if (!list.is_array()) fail("/include", "include is a JSON array of scene file names");
    std::vector<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string w = fmt::format("/include/{}", i);
        if (!list[i].is_string()) fail(w, "an included file is named by a string");
        const std::string name = list[i].get<std::string>();
        // A name, not a path: nothing outside the scene folder is read.
        bool plain = !name.empty() && name != "." && name != "..";
        // Bytes are compared as unsigned. As signed char, the bytes of a UTF-8 letter would be
        // negative, count as below 0x20, and have the name refused.
        for (unsigned char c : name)
            if (c == '/' || c == '\\' || c < 0x20) plain = false;
        if (!plain) fail(w, "'" + log::excerpt(name) + "' is not the name of a scene file");
        // Caught before the file is read, so the message names the repeated include. Otherwise it
        // would surface as a template defined twice.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) fail(w, "'" + log::excerpt(name) + "' is included twice");
        seen.push_back(name);
        // A flag apart from the text, so that an empty file and a missing one get different
        // messages: the empty one goes on to fail in parse.
        bool found = false;
        std::string text = host_.sceneText(name, &found);
        const std::string file = host_.sceneFilePath(name);
        if (!found) fail(w, "no scene file '" + log::excerpt(name) + "' to include");
        json inc;
        std::string error;
        // The inner line already holds the included file's name and pointer, and becomes the
        // reason at /include/N, so the final line shows both places.
        if (!parse(file, text, inc, &error)) fail(w, error);
        if (!inc.is_object()) fail(w, file + " holds no JSON object");
        // Templates only: an included file that included others, or held objects, would make
        // a scene of several files, and could include itself.
        for (auto& [key, value] : inc.items())
            if (key != "templates") fail(w, file + ": /" + pointerKey(key) + ": an included file holds templates only");
        if (!inc.contains("templates") || !inc["templates"].is_object())
            fail(w, file + ": /templates: templates are a JSON object of name: definition");
        // These pointers are relative to the included file, which is why addTemplate is given
        // `file` along with them.
        for (auto& [tname, def] : inc["templates"].items())
            addTemplate(scene, tname, def, file, "/templates/" + pointerKey(tname));
    }
}

const json& SceneLoader::instanceOf(const json& j, const std::string& where) {
    // A deque keeps its elements in place when it grows at the end. The returned reference and the
    // pointers in pending_ stay good while more copies are added, whereas a vector would move
    // them.
    instances_.push_back(copyOf(j, where, 0));
    return instances_.back();
}

// Returns a plain definition with no "template" key at its top, so buildObject does not expand it
// a second time. Children that name templates are left as written and expanded when they are built
// in turn.
json SceneLoader::copyOf(const json& j, const std::string& where, int depth) {
    const json& t = j["template"];
    if (!t.is_string()) fail(where + "/template", "template is the name of a template");
    const std::string name = t.get<std::string>();
    // The empty iterator gives the expression a value of the right type when there is no scene. It
    // is not compared, because !scene_ is tested first.
    auto it = scene_ ? scene_->templates.find(name) : decltype(scene_->templates.end()){};
    if (!scene_ || it == scene_->templates.end())
        fail(where + "/template", "no template named '" + log::excerpt(name) + "'");
    // A template may itself be a copy of another, with more added: it is worked out first.
    const json& base = it->second.def->def;
    json def;
    if (base.is_object() && base.contains("template")) {
        // depth starts at 0 and grows by one per template in the chain, so nine in a row can be
        // worked out and a tenth is refused. This is also what stops a template that names itself.
        if (depth >= 8) fail(where + "/template", "templates name templates more than 8 deep");
        def = copyOf(base, where, depth + 1);
    } else {
        def = base;
    }
    for (auto& [key, v] : j.items()) {
        if (key == "template" || key == "set" || key == "add") continue;
        if (key == "components" || key == "children")
            fail(where + "/" + key,
                 "a copy of a template takes its components and children from it (\"set\" changes fields, \"add\" adds)");
        def[key] = v;
    }
    // "set" runs before "add", so it reaches the components that came from the template. One added
    // by this same copy is written with its fields in place and cannot be the one "set" finds.
    if (auto set = j.find("set"); set != j.end()) setFields(def, *set, where, name);
    if (auto add = j.find("add"); add != j.end()) addParts(def, *add, where, name);
    return def;
}

// "set": fields of the copy's components changed, by child path and class.
void SceneLoader::setFields(json& def, const json& set, const std::string& where, const std::string& name) {
    if (!set.is_object()) fail(where + "/set", "set is a JSON object of \"CHILD/PATH\": { \"Class\": { field: value } }");
    for (auto& [path, classes] : set.items()) {
        std::string w = where + "/set/" + pointerKey(path);
        json* o = childOf(def, path, w, name);
        if (!classes.is_object()) fail(w, "a JSON object of \"Class\": { field: value }");
        for (auto& [type, fields] : classes.items()) {
            json* comp = nullptr;
            // The first component of the class wins. To change a second one of the same class, it
            // would have to be told apart by something other than its type.
            if (auto comps = o->find("components"); comps != o->end() && comps->is_array())
                for (json& c : *comps)
                    if (c.is_object() && c.value("type", std::string()) == type) {
                        comp = &c;
                        break;
                    }
            if (!comp) fail(w + "/" + pointerKey(type), "no component '" + log::excerpt(type) + "' there");
            if (!fields.is_object()) fail(w + "/" + pointerKey(type), "a JSON object of field: value");
            // Each value is replaced whole, not merged: a list [1, 2, 3] set to [9] becomes [9].
            // Unknown field names pass here and are refused by fillFields.
            for (auto& [field, value] : fields.items()) (*comp)[field] = value;
        }
    }
}

// "add": components and children added to the copy, by child path.
void SceneLoader::addParts(json& def, const json& add, const std::string& where, const std::string& name) {
    if (!add.is_object())
        fail(where + "/add", "add is a JSON object of \"CHILD/PATH\": { \"components\": [...], \"children\": [...] }");
    for (auto& [path, more] : add.items()) {
        std::string w = where + "/add/" + pointerKey(path);
        json* o = childOf(def, path, w, name);
        if (!more.is_object()) fail(w, "a JSON object of \"components\": [...], \"children\": [...]");
        for (auto& [key, list] : more.items()) {
            if (key != "components" && key != "children") fail(w + "/" + pointerKey(key), "a copy adds components and children only");
            if (!list.is_array()) fail(w + "/" + key, key + " are a JSON array");
            // Indexing creates a missing key as null, which then becomes an empty array. A list
            // that exists is kept, so the additions come after the template's own items.
            json& to = (*o)[key];
            if (to.is_null()) to = json::array();
            if (!to.is_array()) fail(w + "/" + key, "template '" + log::excerpt(name) + "' has no list of " + key + " there");
            for (const json& item : list) to.push_back(item);
        }
    }
}

// Walks the JSON as written, one name at a time, taking the first child that matches. A child that
// is itself a template copy shows just the keys written in it, since its template is not expanded
// yet. The pointer returned leads into def and lasts until the lists around it change.
json* SceneLoader::childOf(json& def, const std::string& path, const std::string& where, const std::string& name) {
    json* o = &def;
    if (path == ".") return o;
    size_t from = 0;
    // For "A/B" the parts run from 0 to 1 and from 2 to 3, then from is 4, past the size of 3, and
    // the loop ends. With <= an empty path or a trailing slash yields an empty part, which matches
    // a child with no name and otherwise fails.
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        const std::string part = path.substr(from, to - from);
        json* next = nullptr;
        if (auto kids = o->find("children"); kids != o->end() && kids->is_array())
            for (json& k : *kids)
                if (k.is_object() && k.value("name", std::string()) == part) {
                    next = &k;
                    break;
                }
        if (!next) fail(where, "template '" + log::excerpt(name) + "' has no child '" + log::excerpt(part) + "' there");
        o = next;
        from = to + 1;
    }
    return o;
}

std::unique_ptr<GameObject> SceneLoader::buildObject(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "an object definition is a JSON object");
    if (j.contains("template")) {
        // A template whose objects name templates could name itself: a copy goes a few deep at most.
        if (instanceDepth_ >= 8) fail(where + "/template", "templates name templates more than 8 deep");
        const json& def = instanceOf(j, where);
        ++instanceDepth_;
        // The destructor lowers the count when an exception passes through as well, so each
        // sibling copy starts from the same depth and a failed build leaves none behind.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{instanceDepth_};
        // `where` is still the place of the copy, so an error in something the template wrote is
        // reported under the object that uses it, such as /objects/3/components/0.
        return buildObject(def, where);
    }
    // Checked ahead of the loop because j.value() below would otherwise throw the library's own
    // type error, which is reported without a place.
    if (j.contains("name") && !j["name"].is_string()) fail(where + "/name", "name is a string");
    auto obj = std::make_unique<GameObject>(j.value("name", std::string("GameObject")));
    for (auto& [key, v] : j.items()) {
        std::string w = where + "/" + pointerKey(key);
        if (key == "name") {
            if (!v.is_string()) fail(w, "name is a string");
        } else if (key == "tag") {
            if (!v.is_string()) fail(w, "tag is a string");
            obj->setTag(v.get<std::string>());
        } else if (key == "active") {
            if (!v.is_boolean()) fail(w, "active is true or false");
            obj->activeSelf_ = v.get<bool>();
        } else if (key == "position") {
            obj->localPosition_ = vec3Of(v, w, false);
        } else if (key == "rotation") {
            obj->localRotation_ = eulerDegrees(vec3Of(v, w, false));
        } else if (key == "scale") {
            obj->localScale_ = vec3Of(v, w, true, kMaxScale);
        } else if (key == "components") {
            if (!v.is_array()) fail(w, "components are a JSON array");
            for (size_t i = 0; i < v.size(); ++i) {
                std::string cw = fmt::format("{}/{}", w, i);
                const json& c = v[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(cw, "a component needs \"type\": \"ClassName\"");
                std::string type = c["type"].get<std::string>();
                const ClassInfo* info = findClass(type);
                if (!info) fail(cw + "/type", "unknown component '" + log::excerpt(type) + "'");
                Component* comp = obj->addComponent(info->create(), info);
                // &c points into the document, a stored template or instances_, and must stay in
                // place until fillFields reads it. The component is owned by the object, so the
                // entry is good only while that object lives.
                pending_.push_back({comp, info, &c, cw});
            }
        } else if (key == "children") {
            if (!v.is_array()) fail(w, "children are a JSON array");
            for (size_t i = 0; i < v.size(); ++i) obj->addChild(buildObject(v[i], fmt::format("{}/{}", w, i)));
        } else {
            // This also refuses "set" and "add" on an object that names no template.
            fail(w, "unknown key");
        }
    }
    return obj;
}

// Fields the JSON leaves out keep the values the component was created with. The component's own
// object is passed down as `self`, the starting point for "@." and "@./a".
void SceneLoader::fillFields(const Pending& p) {
    void* self = p.info->self(p.component);
    for (auto& [key, v] : p.json->items()) {
        if (key == "type") continue;
        std::string w = p.where + "/" + pointerKey(key);
        const FieldInfo* f = p.info->findField(key);
        if (!f) fail(w, fmt::format("{} has no field '{}'", p.info->name, log::excerpt(key)));
        if (!f->sceneField) fail(w, fmt::format("{}.{} is not set from a scene", p.info->name, key));
        fillValue(*f->type, f->access(self), v, w, *p.component->gameObject());
    }
}

GameObject* SceneLoader::resolvePath(const std::string& text, const std::string& where, GameObject& self) {
    if (text.size() < 2 || text[0] != '@')
        fail(where, "a reference is \"@path/to/object\", got '" + log::excerpt(text) + "'");
    std::string path = text.substr(1);
    GameObject* found = nullptr;
    // Paths from "." look at the object's own subtree with no fallback, so they mean the same in a
    // scene and in a template copy. "@./a/b" has become "./a/b" here, and findChild gets "a/b".
    if (path == ".") {
        found = &self;
    } else if (path.rfind("./", 0) == 0) {
        found = self.findChild(path.substr(2));
    } else {
        // Within a template copy, its own root comes first.
        if (templateRoot_) {
            // With a root named "Bike", "Bike/Wheel" looks for "Wheel" below it. The added "/"
            // keeps "Bikes/Wheel" from matching. templateRoot_ is set in buildTemplate alone, so a
            // copy placed among a scene's objects resolves such a path from the scene's roots.
            if (path == templateRoot_->name())
                found = templateRoot_;
            else if (path.rfind(templateRoot_->name() + "/", 0) == 0)
                found = templateRoot_->findChild(path.substr(templateRoot_->name().size() + 1));
        }
        // The scene is asked before the persistent objects, so at equal paths the scene's own
        // object wins.
        if (!found && scene_) found = scene_->find(path);
        if (!found) found = host_.persistentScene().find(path);
    }
    if (!found) fail(where, "no object at '" + log::excerpt(path) + "'");
    return found;
}

// A JSON null clears the reference. The result is a GameObject for kind Object and otherwise the
// first component the type accepts. The void* does not say which, so it must go to the assign of
// the same FieldType.
void* SceneLoader::resolveRef(const FieldType& t, const json& v, const std::string& where, GameObject& self) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(where, "expected " + t.describe() + " as \"@path\"");
    GameObject* obj = resolvePath(v.get<std::string>(), where, self);
    if (t.kind == FieldKind::Object) return obj;
    for (auto& c : obj->components())
        if (t.accepts(c.get())) return c.get();
    // Counts on describe() opening with "reference to a " for component types: "reference to a
    // Door" leaves "Door". If that wording changes, this must change with it.
    fail(where, "'" + obj->path() + "' carries no " + t.describe().substr(std::string("reference to a ").size()));
}

// Appends to the list without clearing it, which lets bindExternal add to a list that already has
// listeners. A binding is added after all its checks, so a failing one is not in the list, though
// those before it are.
void SceneLoader::fillEvents(EventList& list, const json& v, const std::string& where, GameObject& self) {
    if (!v.is_array()) fail(where, "an event list is an array of bindings");
    for (size_t i = 0; i < v.size(); ++i) {
        std::string w = fmt::format("{}/{}", where, i);
        const json& b = v[i];
        if (!b.is_object()) fail(w, "a binding is {\"target\", \"component\", \"method\", \"arg\"}");
        for (auto& [k, x] : b.items())
            if (k != "target" && k != "component" && k != "method" && k != "arg")
                fail(w + "/" + pointerKey(k), "unknown key");
        for (const char* k : {"target", "component", "method"}) {
            if (!b.contains(k)) fail(w, "a binding needs target, component and method");
            if (!b[k].is_string()) fail(w + "/" + k, std::string(k) + " is a string");
        }
        GameObject* target = resolvePath(b["target"].get<std::string>(), w + "/target", self);
        std::string cls = b["component"].get<std::string>();
        const ClassInfo* info = findClass(cls);
        if (!info) fail(w + "/component", "unknown component '" + log::excerpt(cls) + "'");
        Component* comp = nullptr;
        // The class must be exactly the one named: unlike resolveRef, this compares class records
        // and does not ask whether a type accepts the component.
        for (auto& c : target->components())
            if (c->classInfo() == info) comp = c.get();
        if (!comp) fail(w + "/component", "'" + target->path() + "' carries no " + cls);
        std::string m = b["method"].get<std::string>();
        const MethodInfo* mi = info->findMethod(m);
        if (!mi) fail(w + "/method", fmt::format("{} has no bindable method '{}'", cls, log::excerpt(m)));
        EventList::Binding bind;
        bind.target = comp;
        bind.method = mi;
        // Arguments are kept as text, so 5 and "5" both become "5", and true becomes "true". A
        // binding without one is still checked, which catches a method that requires it.
        if (b.contains("arg")) {
            const json& a = b["arg"];
            bind.arg = a.is_string() ? a.get<std::string>() : a.dump();
        }
        // Check the argument now rather than when the player presses the button.
        if (std::string err = mi->checkArg(bind.arg); !err.empty()) fail(w + "/arg", err);
        list.addBinding(std::move(bind));
    }
}

// `field` must point at storage of the type t.kind stands for, since the casts take that on trust.
// Lists and records recurse into this method, lengthening `where` at each step.
void SceneLoader::fillValue(const FieldType& t, void* field, const json& v, const std::string& where,
                            GameObject& self) {
    auto expect = [&](bool ok) {
        if (!ok) fail(where, "expected " + t.describe() + ", got " + log::excerpt(v.dump()));
    };
    switch (t.kind) {
        case FieldKind::Int:
            // A number written 3.0 is refused: the parser stores it as floating point.
            expect(v.is_number_integer());
            // Unsigned values are compared as unsigned. Read as signed, 18446744073709551615 would
            // turn into -1 and pass. 2147483647 is accepted and 2147483648 refused.
            if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                                       : v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                             v.get<std::int64_t>() > std::numeric_limits<int>::max())
                fail(where, "expected " + t.describe() + ", got " + log::excerpt(v.dump()) + ", beyond an int");
            *static_cast<int*>(field) = v.get<int>();
            break;
        case FieldKind::Float:
            *static_cast<float*>(field) = numberOf(v, where);
            break;
        case FieldKind::Bool:
            expect(v.is_boolean());
            *static_cast<bool*>(field) = v.get<bool>();
            break;
        case FieldKind::String:
            expect(v.is_string());
            *static_cast<std::string*>(field) = v.get<std::string>();
            break;
        case FieldKind::Vec2:
            expect(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number());
            *static_cast<Vec2*>(field) = {numberOf(v[0], where + "/0"), numberOf(v[1], where + "/1")};
            break;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(field) = vec3Of(v, where, false);
            break;
        case FieldKind::Vec4: {
            expect(v.is_array() && v.size() == 4);
            for (auto& x : v) expect(x.is_number());
            *static_cast<Vec4*>(field) = {numberOf(v[0], where + "/0"), numberOf(v[1], where + "/1"),
                                          numberOf(v[2], where + "/2"), numberOf(v[3], where + "/3")};
            break;
        }
        case FieldKind::Object:
        case FieldKind::Component:
            t.assign(field, resolveRef(t, v, where, self));
            break;
        case FieldKind::Clip:
            expect(v.is_string());
            static_cast<AudioClipRef*>(field)->name = v.get<std::string>();
            break;
        case FieldKind::Texture:
            expect(v.is_string());
            static_cast<TextureRef*>(field)->name = v.get<std::string>();
            break;
        case FieldKind::Template: {
            expect(v.is_string());
            std::string name = v.get<std::string>();
            Scene* s = scene_;
            auto it = s ? s->templates.find(name) : decltype(s->templates.end()){};
            if (!s || it == s->templates.end()) fail(where, "no template named '" + log::excerpt(name) + "'");
            *static_cast<TemplateRef*>(field) = it->second;
            break;
        }
        case FieldKind::Events:
            fillEvents(*static_cast<EventList*>(field), v, where, self);
            break;
        case FieldKind::Record: {
            const RecordInfo* r = findRecord(*t.refType);
            if (!r) fail(where, "record type is not registered");
            expect(v.is_object());
            // Fields the JSON does not mention keep their current values. The field's address is
            // worked out from the record's own address, so records may hold further records.
            for (auto& [key, x] : v.items()) {
                const FieldInfo* f = r->findField(key);
                if (!f) fail(where + "/" + pointerKey(key), fmt::format("{} has no field '{}'", r->name, log::excerpt(key)));
                fillValue(*f->type, f->access(field), x, where + "/" + pointerKey(key), self);
            }
            break;
        }
        case FieldKind::List: {
            expect(v.is_array());
            // Sized once, before an element's address is taken, because resizing can move the
            // elements. An empty array leaves an empty list.
            t.resize(field, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                fillValue(*t.elem, t.at(field, i), v[i], fmt::format("{}/{}", where, i), self);
            break;
        }
    }
}

// Call it only with a document buildScene accepted: the entries' shape, the dot in the event name
// and the field's kind are taken as given here. Problems are logged and not returned, so one
// binding that cannot be made leaves the others and the scene in place.
void SceneLoader::bindExternal(const json& doc, Scene& scene) {
    if (!doc.contains("bindings")) return;
    scene_ = &scene;
    const json& b = doc["bindings"];
    for (size_t i = 0; i < b.size(); ++i) {
        const json& e = b[i];
        std::string ev = e["event"].get<std::string>();
        size_t dot = ev.find('.');
        std::string cls = ev.substr(0, dot);
        Component* owner = host_.findComponentByClass(cls);
        if (!owner) {
            log::line(fmt::format("{}: /bindings/{}: no {} is loaded; {} stays unbound", file_, i, cls, ev));
            continue;
        }
        const FieldInfo* f = owner->classInfo()->findField(ev.substr(dot + 1));
        // The event list belongs to an object found through the host, not to this scene's
        // document, and it is written in place through the field's accessor.
        auto* list = static_cast<EventList*>(f->access(owner->classInfo()->self(owner)));
        json one = json::array({e});
        one[0].erase("event");
        GameObject dummy("binding");
        // The target is looked up afresh, since the dry run kept nothing. A path that no longer
        // resolves costs just this binding.
        try {
            fillEvents(*list, one, fmt::format("/bindings/{}", i), dummy);
        } catch (const LoadError& err) {
            log::line(errorLine(file_, err));
        }
    }
}

}  // namespace rp
