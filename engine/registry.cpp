/*
 * Keeps the tables that lead from a class name or C++ type to its declared fields and methods,
 * turns text arguments into typed values, and runs event lists. Registration hands ownership to
 * the tables, and look-ups return raw pointers into them. EventList::Invoke calls bound methods
 * through MethodInfo::invoke, whose wrappers use the parsers here and report a refusal as text. A
 * component looks itself up by its dynamic type and caches the answer.
 */
#include "engine/registry.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <typeindex>
#include <utility>

#include "engine/log.h"

namespace rp {
namespace {

// byName owns each ClassInfo and byType only borrows it. std::less<> lets findClass search by
// string_view without building a string.
struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName;
    std::map<std::type_index, const ClassInfo*> byType;
    std::map<std::type_index, std::unique_ptr<RecordInfo>> records;
    int nextIndex = 0;
};

// Created on first use: RP_COMPONENT and RP_RECORD register from static initialisers, whose order
// across .cpp files is not fixed.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerClass(std::unique_ptr<ClassInfo> info) {
    Registry& r = registry();
    // Static initialisation order decides these numbers, so they can differ between builds and do
    // not suit saved data.
    info->index = r.nextIndex++;
    const ClassInfo* raw = info.get();
    r.byType[std::type_index(*info->type)] = raw;
    // std::move is only a cast, so info->name is still readable for the key; ownership passes when
    // the assignment runs.
    r.byName[info->name] = std::move(info);
}

void registerRecord(const std::type_info& t, std::unique_ptr<RecordInfo> info) {
    registry().records[std::type_index(t)] = std::move(info);
}

const ClassInfo* findClass(std::string_view name) {
    auto& m = registry().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

// Matches the exact type: an unregistered class derived from a registered one gives null.
const ClassInfo* classInfoFor(const std::type_info& t) {
    auto& m = registry().byType;
    auto it = m.find(std::type_index(t));
    return it == m.end() ? nullptr : it->second;
}

const RecordInfo* findRecord(const std::type_info& t) {
    auto& m = registry().records;
    auto it = m.find(std::type_index(t));
    return it == m.end() ? nullptr : it->second.get();
}

// The map is ordered by key, so the list is sorted by name whatever the registration order.
std::vector<const ClassInfo*> allClasses() {
    std::vector<const ClassInfo*> out;
    for (auto& [name, info] : registry().byName) out.push_back(info.get());
    return out;
}

// The result points into the fields vector, so it holds only until that vector grows. If a name
// was declared twice, the first one wins.
const FieldInfo* ClassInfo::findField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* ClassInfo::findMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const FieldInfo* RecordInfo::findField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

std::string FieldType::describe() const {
    switch (kind) {
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "vector of 2 numbers";
        case FieldKind::Vec3: return "vector of 3 numbers";
        case FieldKind::Vec4: return "vector of 4 numbers";
        case FieldKind::Object: return "object reference";
        case FieldKind::Component: {
            const ClassInfo* c = classInfoFor(*refType);
            return "reference to a " + (c ? c->name : std::string("component"));
        }
        case FieldKind::Clip: return "sound clip name";
        case FieldKind::Texture: return "texture name";
        case FieldKind::Template: return "template name";
        case FieldKind::Events: return "list of event bindings";
        case FieldKind::Record: {
            const RecordInfo* r = findRecord(*refType);
            return "record " + (r ? r->name : std::string("?"));
        }
        // Recurses into the element type, so a vector of int vectors reads "list of list of int".
        case FieldKind::List: return "list of " + elem->describe();
    }
    return "?";
}

std::string parseIntArg(const std::optional<std::string>& a, int& out) {
    if (!a) return "needs an int argument";
    const char* b = a->data();
    const char* e = b + a->size();
    auto [p, ec] = std::from_chars(b, e, out);
    // The whole text must be used: "12x" stops at the x and is refused, though out already holds
    // 12. Empty text, a leading space or plus sign, and values too large for an int are refused
    // too.
    if (ec != std::errc() || p != e) return "'" + *a + "' is not an int";
    return {};
}

std::string parseFloatArg(const std::optional<std::string>& a, float& out) {
    if (!a) return "needs a float argument";
    char* end = nullptr;
    out = std::strtof(a->c_str(), &end);
    // Empty text needs its own test: strtof stops where it started, which is also the end, so it
    // would pass as 0.
    if (a->empty() || end != a->c_str() + a->size()) return "'" + *a + "' is not a float";
    return {};
}

std::string parseBoolArg(const std::optional<std::string>& a, bool& out) {
    if (!a) return "needs a bool argument";
    if (*a == "true") out = true;
    else if (*a == "false") out = false;
    else return "'" + *a + "' is not true or false";
    return {};
}

// Runs the parsers that invoke uses and drops the value, so both refuse with the same words.
std::string MethodInfo::checkArg(const std::optional<std::string>& a) const {
    int i;
    float f;
    bool b;
    switch (arg) {
        case ArgKind::Int: return parseIntArg(a, i);
        case ArgKind::Float: return parseFloatArg(a, f);
        case ArgKind::Bool: return parseBoolArg(a, b);
        case ArgKind::None:
        case ArgKind::String: return {};
    }
    return {};
}

// ---- EventList ----------------------------------------------------------------------------

void EventList::Invoke() {
    // Copy: a listener may add or remove listeners, or replace the scene.
    auto entries = entries_;
    // A listener removed during this pass still runs, and one added waits for the next Invoke.
    for (auto& e : entries) {
        if (e.fn) {
            e.fn();
        } else if (e.binding) {
            // Looked up only when its turn comes, since an earlier entry may have destroyed the
            // target.
            Component* c = e.binding->target.get();
            if (!c) continue;  // its scene is gone
            std::string err = e.binding->method->invoke(*c, e.binding->arg);
            if (!err.empty()) log::line(c->className() + "." + e.binding->method->name + ": " + err);
        }
    }
    // Forget bindings whose target went with its scene.
    std::erase_if(entries_, [](const Entry& e) { return e.binding && !e.binding->target; });
}

// Ids start at 1 and bindings draw from the same counter, so RemoveListener with an id already
// removed matches nothing.
int EventList::AddListener(std::function<void()> fn) {
    Entry e;
    e.id = nextId_++;
    e.fn = std::move(fn);
    entries_.push_back(std::move(e));
    return entries_.back().id;
}

void EventList::RemoveListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void EventList::addBinding(Binding b) {
    Entry e;
    e.id = nextId_++;
    e.binding = std::move(b);
    entries_.push_back(std::move(e));
}

// Also drops bindings whose target is already gone; listeners added from code stay.
void EventList::removeBindingsTo(const Component* target) {
    std::erase_if(entries_, [target](const Entry& e) {
        return e.binding && (!e.binding->target || e.binding->target.get() == target);
    });
}

}  // namespace rp

namespace rp {

// Call this only on a fully built object: inside a base constructor typeid names the base, and a
// match would be cached. A failed look-up is not cached and is tried again next time.
const std::string& Component::className() const {
    static const std::string unknown = "Component";
    if (!info_) info_ = classInfoFor(typeid(*this));
    return info_ ? info_->name : unknown;
}

const ClassInfo* Component::classInfo() const {
    if (!info_) info_ = classInfoFor(typeid(*this));
    return info_;
}

void Component::resolveClassIndex() const {
    const ClassInfo* info = classInfo();
    // Registered classes count from 0, so -1 cannot clash with one.
    classIndex_ = info ? info->index : -1;
}

}  // namespace rp
