#pragma once
// The automation's words for the game's own names, shared by the runner's commands:
// values (ints, floats, seconds, true|false), COMPONENT.FIELD[i].sub access paths into the
// class registry's fields, and TARGET words that name scene objects (README.md,
// "Automation scripts", "Names"). For the automation's .cpp files only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/registry.h"

namespace rp {
class Engine;
class GameObject;
}  // namespace rp

namespace rp::automation {

// Floats compare equal within this (expect-field, expect-pref).
inline constexpr double kFloatTolerance = 1e-4;

// ---- values: the whole word must be the value ------------------------------------------

bool parseInt(const std::string& s, int& out);
bool parseFloat(const std::string& s, float& out);  // finite only
bool parseBool(const std::string& s, bool& out);  // true or false
std::string formatFloat(float f);

// ---- COMPONENT.FIELD[i].sub ------------------------------------------------------------

struct Step {
    bool index = false;
    std::string name;
    size_t at = 0;
};

struct Access {
    std::string className;
    std::vector<Step> steps;  // the first is a field of the class
};

bool parseAccess(std::string_view text, Access& out, std::string* why);

struct Located {
    const FieldType* type = nullptr;
    void* ptr = nullptr;
};

// The field an access path names, in the first component of its class (static fields need
// no component).
bool locate(const Engine& engine, const Access& a, Located& out, std::string* why);

bool isScalar(const FieldType* t);
// For print-field: strings in the script's quoting so the value reads back as one word.
std::string formatScalar(const Located& l);
// Converts VALUE for a scalar field; an empty string on success, otherwise why not.
std::string checkScalarValue(const FieldType* t, const std::string& v);
void storeScalar(const Located& l, const std::string& v);
bool scalarEquals(const Located& l, const std::string& v);
// For messages: strings always in quotes.
std::string shownScalar(const Located& l);

// ---- TARGET ------------------------------------------------------------------------------

// The object a TARGET word names: a path of object names from a root of the loaded scenes,
// or from the object a COMPONENT.FIELD refers to, with /NAME and /#N steps below it.
// nullptr with `why` set when it names nothing.
GameObject* resolveTarget(Engine& engine, const std::string& word, std::string* why);

}  // namespace rp::automation
