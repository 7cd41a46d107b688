/*
 * Reads the game's content list from a JSON file and hands it out as a shared, read-only snapshot.
 * get() and load() both go through refresh() under one mutex, which reads the file once for a
 * given path. Parsing runs through read() and the small typed readers above it, which throw Bad at
 * the first fault; parse() turns that into a single error text. A file that fails leaves an empty
 * catalogue, not a null one, so lookups find nothing and do not crash.
 */
#include "core/catalogue.h"

#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data_dir.h"
#include "engine/log.h"

namespace catalogue {
namespace {

using nlohmann::json;

// Thrown by the readers below and caught in parse(). `where` is a path into the document such as
// "/levels/2/time", empty for the document itself.
struct Bad {
    std::string where;
    std::string reason;
};

const json& member(const json& row, const char* key, const std::string& where) {
    // Tested first because operator[] on a const json object must not be given a key that is
    // absent.
    if (!row.contains(key)) throw Bad{where, fmt::format("\"{}\" is missing", key)};
    return row[key];
}

int intOf(const json& row, const char* key, const std::string& where) {
    const json& v = member(row, key, where);
    if (!v.is_number_integer()) throw Bad{where + "/" + key, "expected a whole number, got " + rp::log::excerpt(v.dump())};
    // Taken as long long so that the range test comes before the narrowing: 3000000000 is refused,
    // not wrapped into some other int.
    auto n = v.get<long long>();
    if (n < -1000000 || n > 1000000) throw Bad{where + "/" + key, "beyond a million either way"};
    return static_cast<int>(n);
}

std::string textOf(const json& row, const char* key, const std::string& where) {
    const json& v = member(row, key, where);
    if (!v.is_string() || v.get<std::string>().empty())
        throw Bad{where + "/" + key, "expected a name, got " + rp::log::excerpt(v.dump())};
    return v.get<std::string>();
}

const json& listOf(const json& doc, const char* key) {
    const json& v = member(doc, key, "");
    // An empty list is refused too, so a catalogue that parsed has at least one level, one bike
    // and one scoring row.
    if (!v.is_array() || v.empty()) throw Bad{std::string("/") + key, "expected a list of one row or more"};
    return v;
}

// Rows are numbered 1, 2, 3...: the number is what saves and scene names hold, so a gap or
// a swap would quietly move a player's progress.
int numberOf(const json& row, size_t index, const std::string& where) {
    if (!row.is_object()) throw Bad{where, "a row is a JSON object"};
    int n = intOf(row, "number", where);
    // The row at index 0 must say 1, the one at index 1 must say 2. level() and bike() rely on
    // this when they index by number - 1.
    if (n != static_cast<int>(index) + 1)
        throw Bad{where + "/number", fmt::format("expected {} (rows are numbered in order from 1), got {}", index + 1, n)};
    return n;
}

// "silver": {"seconds": 20, "points": 90}; a level may leave its medals out.
MedalBar medalOf(const json& row, const char* key, const std::string& where) {
    MedalBar m;
    if (!row.contains(key)) return m;
    const std::string at = where + "/" + key;
    if (!row[key].is_object()) throw Bad{at, "expected {\"seconds\": S, \"points\": P}"};
    m.seconds = intOf(row[key], "seconds", at);
    m.points = intOf(row[key], "points", at);
    if (m.seconds < 0 || m.points < 0) throw Bad{at, "seconds and points are 0 or more"};
    // Set last, once both numbers have passed; a row without this key returned earlier, without an
    // error.
    m.set = true;
    return m;
}

// Fills `c` as it goes and throws at the first fault, which can leave it half full. parse() passes
// a local one, so a partial catalogue does not reach its caller.
void read(const json& doc, Catalogue& c) {
    if (!doc.is_object()) throw Bad{"", "a catalogue is a JSON object of levels, bikes and scoring"};
    const json& levels = listOf(doc, "levels");
    for (size_t i = 0; i < levels.size(); ++i) {
        std::string where = fmt::format("/levels/{}", i);
        const json& row = levels[i];
        Level l;
        l.number = numberOf(row, i, where);
        l.course = textOf(row, "course", where);
        l.setting = textOf(row, "setting", where);
        l.target = intOf(row, "target", where);
        const json& t = member(row, "time", where);
        // Time may have a fraction, so it is checked here as a double and not through intOf. Both
        // ends are excluded: 0 and 1000000 are refused.
        if (!t.is_number() || !(t.get<double>() > 0.0 && t.get<double>() < 1000000.0))
            throw Bad{where + "/time", "expected seconds above 0, got " + rp::log::excerpt(t.dump())};
        l.time = t.get<float>();
        l.silver = medalOf(row, "silver", where);
        l.gold = medalOf(row, "gold", where);
        c.levels.push_back(std::move(l));
    }
    const json& bikes = listOf(doc, "bikes");
    for (size_t i = 0; i < bikes.size(); ++i) {
        std::string where = fmt::format("/bikes/{}", i);
        const json& row = bikes[i];
        Bike b;
        b.number = numberOf(row, i, where);
        b.name = textOf(row, "name", where);
        b.price = intOf(row, "price", where);
        if (b.price < 0) throw Bad{where + "/price", "a price is 0 or more"};
        b.model = textOf(row, "model", where);
        c.bikes.push_back(std::move(b));
    }
    const json& scoring = listOf(doc, "scoring");
    for (size_t i = 0; i < scoring.size(); ++i) {
        std::string where = fmt::format("/scoring/{}", i);
        const json& row = scoring[i];
        if (!row.is_object()) throw Bad{where, "a row is a JSON object"};
        ScoringTag s{textOf(row, "tag", where), intOf(row, "points", where)};
        if (s.points < 0) throw Bad{where + "/points", "points are 0 or more"};
        // pointsFor() returns the first match, so a second row with the same tag would never be
        // used.
        for (const ScoringTag& other : c.scoring)
            if (other.tag == s.tag) throw Bad{where + "/tag", "'" + rp::log::excerpt(s.tag) + "' is listed twice"};
        c.scoring.push_back(std::move(s));
    }
}

std::mutex gMutex;
// Guarded by gMutex, together with gPath and gError. When refresh() replaces it, whoever still
// holds the old pointer keeps the old snapshot.
std::shared_ptr<const Catalogue> gCatalogue;
std::string gPath;  // where gCatalogue was read from
std::string gError;

// Under gMutex. True when it read the file anew.
bool refresh() {
    std::string path = rp::dataPath(kPath);
    // A failed read counts as done as well, since gCatalogue is set either way: the file is not
    // tried again until the path changes.
    if (gCatalogue && path == gPath) return false;
    auto c = std::make_shared<Catalogue>();
    gError.clear();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in) {
        gError = path + ": cannot be read: the game's content (levels, bikes, points) is listed there";
    } else if (!parse(path, text.str(), *c, &gError)) {
        *c = Catalogue{};
    }
    // Reached on failure too, with an empty catalogue, so get() has something to return.
    gCatalogue = std::move(c);
    gPath = std::move(path);
    return true;
}

}  // namespace

// Builds into a local catalogue and moves it out only on success, so `out` is untouched when this
// returns false. `error` may be null.
bool parse(const std::string& file, const std::string& text, Catalogue& out, std::string* error) {
    Catalogue c;
    try {
        read(json::parse(text), c);
    } catch (const Bad& b) {
        if (error) *error = fmt::format("{}: {}: {}", file, b.where.empty() ? "/" : b.where, b.reason);
        return false;
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so its handler has to come first for the byte
        // position to be reported.
        if (error) *error = fmt::format("{}: /: malformed JSON at byte {}", file, e.byte);
        return false;
    } catch (const json::exception& e) {
        if (error) *error = fmt::format("{}: /: {}", file, rp::log::excerpt(e.what(), 200));
        return false;
    }
    out = std::move(c);
    return true;
}

// Reports the outcome of the last read, whether or not this call did the reading. It does not log,
// and get() will not log that error afterwards, so the caller has to report it.
bool load(std::string* error) {
    std::lock_guard lock(gMutex);
    refresh();
    if (error) *error = gError;
    return gError.empty();
}

std::shared_ptr<const Catalogue> get() {
    std::lock_guard lock(gMutex);
    // refresh() is true only for the call that read the file, so an error is logged once and not
    // at each lookup.
    if (refresh() && !gError.empty()) rp::log::line(gError);
    return gCatalogue;
}

int levelCount() { return static_cast<int>(get()->levels.size()); }
int bikeCount() { return static_cast<int>(get()->bikes.size()); }

// The result points into `c`, so the caller must hold that snapshot while using it. Numbers start
// at 1; 0 or one past the last row gives nullptr.
const Level* level(const Catalogue& c, int number) {
    if (number < 1 || static_cast<size_t>(number) > c.levels.size()) return nullptr;
    return &c.levels[static_cast<size_t>(number) - 1];
}

const Bike* bike(const Catalogue& c, int number) {
    if (number < 1 || static_cast<size_t>(number) > c.bikes.size()) return nullptr;
    return &c.bikes[static_cast<size_t>(number) - 1];
}

// An unlisted tag scores 0, and so does every tag when the file could not be read.
int pointsFor(std::string_view tag) {
    auto c = get();
    for (const ScoringTag& t : c->scoring)
        if (t.tag == tag) return t.points;
    return 0;
}

}  // namespace catalogue
