// The automation's value words, COMPONENT.FIELD access paths and TARGET words.
#include "engine/automation_fields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "engine/automation_words.h"
#include "engine/engine.h"

namespace rp::automation {

// ---- values ------------------------------------------------------------------------------

bool parseInt(const std::string& s, int& out) {
    // from_chars takes no leading blank or plus sign and reports a number outside int's range. The
    // pointer check then rejects leftovers: "12x" converts to 12 but stops at the x, so the result
    // is false although `out` has been written.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // "nan" and "inf" are consumed whole by strtof, and "1e39" overflows a float to infinity;
    // isfinite turns all three away. `out` is already written by then, so callers must look at the
    // result before using it.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The same whole-word test as parseFloat, in double precision, with negative values refused as
    // well.
    return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0.0;
}

bool parseBool(const std::string& s, bool& out) {
    // Exact lower-case words only; on anything else `out` keeps its old value.
    if (s == "true") out = true;
    else if (s == "false") out = false;
    else return false;
    return true;
}

// fmt's "{}" gives the shortest text that reads back as the same float, so 0.1f prints as 0.1 and
// not as a long decimal.
std::string formatFloat(float f) { return fmt::format("{}", f); }

// ---- COMPONENT.FIELD[i].sub ------------------------------------------------------------

namespace {
// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

// Cuts the text at its first dot and turns the rest into steps. "Bank.slots[2].name" gives class
// Bank and the steps slots, index 2 and name. No registry lookup happens here, so a well-formed
// path may still name nothing until locate follows it. On failure `out` may be partly filled.
bool parseAccess(std::string_view text, Access& out, std::string* why) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        *why = fmt::format("expected COMPONENT.FIELD, found {}", quoteAlways(text));
        return false;
    }
    out.className = std::string(text.substr(0, dot));
    out.steps.clear();
    // Starting on the dot itself sends the first step through the name branch. That guarantees
    // steps[0] is a field name, which locate relies on without checking.
    size_t i = dot;
    while (i < text.size()) {
        Step s;
        if (text[i] == '.') {
            size_t b = ++i;
            while (i < text.size() && isNameChar(text[i])) ++i;
            if (i == b) {
                *why = fmt::format("expected a field name after '.' in {}", quoteAlways(text));
                return false;
            }
            s.name = std::string(text.substr(b, i - b));
        } else if (text[i] == '[') {
            size_t close = text.find(']', i);
            std::string digits(close == std::string_view::npos ? "" : text.substr(i + 1, close - i - 1));
            int n = 0;
            // "[]" fails because parseInt refuses an empty word, "[-1]" because of the sign test,
            // and "[2" because no bracket closes it.
            if (close == std::string_view::npos || !parseInt(digits, n) || n < 0 || out.steps.empty()) {
                *why = fmt::format("expected [INDEX] with a whole number, found {}", quoteAlways(text));
                return false;
            }
            s.index = true;
            s.at = static_cast<size_t>(n);
            i = close + 1;
        } else {
            *why = fmt::format("unexpected {} in {}", quoteAlways(text.substr(i, 1)), quoteAlways(text));
            return false;
        }
        out.steps.push_back(std::move(s));
    }
    return true;
}

// Follows the steps with a type and a pointer that move together: after each step `out.ptr`
// addresses a value described by `out.type`. The path must come from a successful parseAccess.
// When a later step fails, `out` is left at the last place reached, so it is only meaningful when
// the result is true.
bool locate(const Engine& engine, const Access& a, Located& out, std::string* why) {
    const ClassInfo* info = findClass(a.className);
    if (!info) {
        *why = fmt::format("expected a component class, found no class {}", quoteAlways(a.className));
        return false;
    }
    const FieldInfo* f = info->findField(a.steps[0].name);
    if (!f) {
        *why = fmt::format("expected a field of {}, found none named {}", a.className, quoteAlways(a.steps[0].name));
        return false;
    }
    // Stays null for a static field, which is why such a field can be reached with no component of
    // the class in the scenes.
    void* owner = nullptr;
    if (!f->isStatic) {
        Component* c = engine.findComponentByClass(a.className);
        if (!c) {
            *why = fmt::format("expected a {} in the loaded scenes, found none", a.className);
            return false;
        }
        owner = info->self(c);
    }
    out.ptr = f->access(owner);
    out.type = f->type;
    // Grows with each step so that a message names the part that did resolve: index 9 into a
    // three-element list reads "expected an index below 3 for Bank.slots, found 9".
    std::string where = a.className + "." + f->name;
    for (size_t i = 1; i < a.steps.size(); ++i) {
        const Step& s = a.steps[i];
        if (s.index) {
            if (out.type->kind != FieldKind::List) {
                *why = fmt::format("expected a list at {}, found {}", where, out.type->describe());
                return false;
            }
            size_t n = out.type->size(out.ptr);
            // Must come before the element access below; the path's index is arbitrary script
            // input.
            if (s.at >= n) {
                *why = fmt::format("expected an index below {} for {}, found {}", n, where, s.at);
                return false;
            }
            // The pointer has to move first: at() belongs to the list's type, which the next
            // statement replaces with the element's type.
            out.ptr = out.type->at(out.ptr, s.at);
            out.type = out.type->elem;
            where += fmt::format("[{}]", s.at);
        } else {
            // A name step is only meaningful inside a record. For other kinds `r` stays null, and
            // the message then describes the type found instead of saying "no such field".
            const RecordInfo* r = out.type->kind == FieldKind::Record ? findRecord(*out.type->refType) : nullptr;
            const FieldInfo* rf = r ? r->findField(s.name) : nullptr;
            if (!rf) {
                *why = fmt::format("expected a field {} in {}, found {}", quoteAlways(s.name), where,
                                   r ? "no such field" : out.type->describe());
                return false;
            }
            out.ptr = rf->access(out.ptr);
            out.type = rf->type;
            where += "." + s.name;
        }
    }
    return true;
}

// These are the kinds that the format, check, store and compare functions below handle; a kind
// added here needs a case in each of them.
bool isScalar(const FieldType* t) {
    return t->kind == FieldKind::Int || t->kind == FieldKind::Float || t->kind == FieldKind::Bool ||
           t->kind == FieldKind::String;
}

// The pointer casts trust `l.type`, so `l` must come from a successful locate. A kind that is not
// scalar gives "?" instead of reading memory through a guessed type.
std::string formatScalar(const Located& l) {
    switch (l.type->kind) {
        case FieldKind::Int: return std::to_string(*static_cast<int*>(l.ptr));
        case FieldKind::Float: return formatFloat(*static_cast<float*>(l.ptr));
        case FieldKind::Bool: return *static_cast<bool*>(l.ptr) ? "true" : "false";
        case FieldKind::String: return quoteWord(*static_cast<std::string*>(l.ptr));
        default: return "?";
    }
}

std::string checkScalarValue(const FieldType* t, const std::string& v) {
    // These only receive the parsed values and are thrown away; the check leaves the field
    // untouched, so a bad word can be reported before anything changes.
    int i;
    float f;
    bool b;
    switch (t->kind) {
        case FieldKind::Int: return parseInt(v, i) ? "" : fmt::format("expected an int, found {}", quoteAlways(v));
        case FieldKind::Float: return parseFloat(v, f) ? "" : fmt::format("expected a float, found {}", quoteAlways(v));
        case FieldKind::Bool:
            return parseBool(v, b) ? "" : fmt::format("expected true or false, found {}", quoteAlways(v));
        case FieldKind::String: return "";
        default: return fmt::format("expected a scalar field, found {}", t->describe());
    }
}

// Call only after checkScalarValue has returned an empty string for the same type and word, since
// parse results are ignored here. parseFloat writes before it judges, so an unchecked "nan" would
// end up in the field.
void storeScalar(const Located& l, const std::string& v) {
    switch (l.type->kind) {
        case FieldKind::Int: parseInt(v, *static_cast<int*>(l.ptr)); break;
        case FieldKind::Float: parseFloat(v, *static_cast<float*>(l.ptr)); break;
        case FieldKind::Bool: parseBool(v, *static_cast<bool*>(l.ptr)); break;
        case FieldKind::String: *static_cast<std::string*>(l.ptr) = v; break;
        default: break;
    }
}

// Needs a word that checkScalarValue accepted. Otherwise `want` could keep its starting value, and
// an int field holding 0 would seem equal to "abc".
bool scalarEquals(const Located& l, const std::string& v) {
    switch (l.type->kind) {
        case FieldKind::Int: {
            int want = 0;
            parseInt(v, want);
            return *static_cast<int*>(l.ptr) == want;
        }
        case FieldKind::Float: {
            float want = 0;
            parseFloat(v, want);
            // The difference is taken in double and may be as large as the tolerance: 0.30005
            // matches 0.3, while 0.3002 does not. The tolerance is absolute, so it does not grow
            // with the size of the values.
            return std::fabs(static_cast<double>(*static_cast<float*>(l.ptr)) - want) <= kFloatTolerance;
        }
        case FieldKind::Bool: {
            bool want = false;
            parseBool(v, want);
            return *static_cast<bool*>(l.ptr) == want;
        }
        case FieldKind::String: return *static_cast<std::string*>(l.ptr) == v;
        default: return false;
    }
}

std::string shownScalar(const Located& l) {
    // Differs from formatScalar for strings alone: a plain word is quoted too, which sets it apart
    // from the text of the message around it.
    if (l.type->kind == FieldKind::String) return quoteInFull(*static_cast<std::string*>(l.ptr));
    return formatScalar(l);
}

// ---- TARGET ------------------------------------------------------------------------------

namespace {

// The steps of a TARGET word between its slashes; false (`why` set) when one is empty.
bool splitPath(const std::string& word, std::vector<std::string>& segs, std::string* why) {
    // "A//B" gives A, an empty step and B. A leading or trailing slash gives an empty step too,
    // and an empty word gives a single empty one. All are refused below, so after success there is
    // at least one step and each has a first character to test.
    for (size_t b = 0;;) {
        size_t e = word.find('/', b);
        segs.push_back(word.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    for (auto& s : segs)
        if (s.empty()) {
            *why = fmt::format("expected names between the slashes of {}, found an empty one", quoteAlways(word));
            return false;
        }
    return true;
}

// The object a COMPONENT.FIELD step refers to (an object field, or a component's object);
// nullptr with `why` set when it refers to none.
GameObject* fieldObject(Engine& engine, const std::string& step, std::string* why) {
    Access acc;
    Located l;
    // locate runs only if parsing worked, and whichever of the two fails has already set `why`.
    if (!parseAccess(step, acc, why) || !locate(engine, acc, l, why)) return nullptr;
    GameObject* start = nullptr;
    if (l.type->kind == FieldKind::Object) {
        start = static_cast<GameObject*>(l.type->read(l.ptr));
    } else if (l.type->kind == FieldKind::Component) {
        auto* c = static_cast<Component*>(l.type->read(l.ptr));
        // A component field stands for the object that carries the component; an unset one becomes
        // null and is reported as empty below.
        start = c ? c->gameObject() : nullptr;
    } else {
        *why = fmt::format("expected {} to refer to an object, found {}", step, l.type->describe());
        return nullptr;
    }
    // A reference can outlive its target's destruction, so a destroyed object is treated like an
    // unset field.
    if (!start || start->destroyed()) {
        *why = fmt::format("expected {} to refer to an object, found it empty", step);
        return nullptr;
    }
    return start;
}

}  // namespace

// Finds a starting object from the first step, then walks the remaining ones down through the
// children. The start is either what a COMPONENT.FIELD refers to or a root with that name.
GameObject* resolveTarget(Engine& engine, const std::string& word, std::string* why) {
    // rfind with position 0 can match only at the start, so this is a plain prefix test.
    if (word.rfind("gui:", 0) == 0) {
        *why = fmt::format("expected a scene object, found the GUI button {} (only click takes gui: targets)", quoteAlways(word));
        return nullptr;
    }
    std::vector<std::string> segs;
    if (!splitPath(word, segs, why)) return nullptr;

    // Objects matching segs[from..] below `at`; several children may share a name, so each
    // is tried in turn. `deepest` remembers how far the best attempt got, for the message.
    size_t deepest = 0;
    // Null until walk is first entered, which tells missing() whether a starting object was found
    // at all.
    GameObject* deepestObj = nullptr;
    // Searches depth first and backs out of dead ends. With two children named Row of which only
    // the second holds Icon, "Row/Icon" fails in the first and is then found in the second.
    std::function<GameObject*(GameObject*, size_t)> walk = [&](GameObject* at, size_t from) -> GameObject* {
        if (from == segs.size()) return at;
        // The strict comparison keeps the first object to get this far. The line above has already
        // returned for a finished path, so `deepest` stays a valid index into `segs`.
        if (from > deepest || !deepestObj) {
            deepest = from;
            deepestObj = at;
        }
        const std::string& s = segs[from];
        if (s[0] == '#') {
            int n = -1;
            // A step starting with # is always a position, so a child whose own name starts with #
            // can't be reached by name. A destroyed child at that position fails the step; the
            // next sibling is not taken instead.
            if (!parseInt(s.substr(1), n) || n < 0) return nullptr;
            GameObject* c = at->child(static_cast<size_t>(n));
            return c && !c->destroyed() ? walk(c, from + 1) : nullptr;
        }
        for (auto& c : at->children())
            if (c->name() == s && !c->destroyed())
                if (GameObject* g = walk(c.get(), from + 1)) return g;
        return nullptr;
    };
    auto missing = [&](const std::string& start) {
        if (!deepestObj) return fmt::format("expected an object {}, found none", quoteAlways(word));
        std::string reached = start;
        // Rebuilds the part of the path that matched. For A/B/C/D with no C under B, `deepest` is
        // 2: the loop adds "/B" to "A" and the message names C as the missing child.
        for (size_t i = 1; i < deepest; ++i) reached += "/" + segs[i];
        return fmt::format("expected an object {}, found no child {} under {}", quoteAlways(word), quoteAlways(segs[deepest]),
                           quoteAlways(reached));
    };

    size_t dot = segs[0].find('.');
    // A dot alone doesn't make a field path, because object names may contain dots; the part
    // before it must be a known class. Once it is, failure is final and no root of that name is
    // tried.
    if (dot != std::string::npos && findClass(segs[0].substr(0, dot))) {
        GameObject* start = fieldObject(engine, segs[0], why);
        if (!start) return nullptr;
        // Starts at step 1 because fieldObject used up step 0. With a single step, walk returns
        // the start object at once.
        if (GameObject* g = walk(start, 1)) return g;
        *why = missing(segs[0]);
        return nullptr;
    }

    std::vector<GameObject*> roots;
    // There may be no active scene. Its roots go in ahead of the persistent ones, so when both
    // hold a matching path the active scene's object is taken.
    if (Scene* s = engine.activeScene())
        for (auto& r : s->roots()) roots.push_back(r.get());
    for (auto& r : engine.persistentScene().roots()) roots.push_back(r.get());
    for (GameObject* r : roots)
        if (r->name() == segs[0] && !r->destroyed())
            if (GameObject* g = walk(r, 1)) return g;
    *why = missing(segs[0]);
    return nullptr;
}

}  // namespace rp::automation
