#pragma once
// The game's content: its levels, its bikes and what each scoring tag is worth, as
// data/catalogue.json in the data folder lists them. The generators in tools/ write the scenes
// from the same file, so a level or a bike is added in one place; the code asks here for how
// many there are instead of knowing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// Where the file lives inside the data folder.
inline constexpr const char* kPath = "data/catalogue.json";

// What a finish must reach for a medal above bronze: at least so many seconds left on the
// countdown and at least so many points, in the same ride.
struct MedalBar {
    int seconds = 0;
    int points = 0;
    bool set = false;  // a level without one gives bronze at most
};

struct Level {
    int number = 0;       // 1, 2, ...: the scene is "Level" + number
    std::string course;   // the course's name
    std::string setting;  // harbour, canyon, works
    int target = 0;       // the points the end point asks for
    float time = 0.0f;    // seconds on the countdown
    MedalBar silver, gold;
};

struct Bike {
    int number = 0;     // 1, 2, ...: the "Vehicle" key's value, "Vehicle" + number its unlock flag
    std::string name;
    int price = 0;      // listed and charged in the showroom; bike 1 is always unlocked
    std::string model;  // the builder of its looks in tools/bike_looks.py
};

struct ScoringTag {
    std::string tag;
    int points = 0;
};

struct Catalogue {
    std::vector<Level> levels;  // in number order, from 1
    std::vector<Bike> bikes;    // in number order, from 1
    std::vector<ScoringTag> scoring;
};

// Reads catalogue text. False with `error` set to one line, "FILE: /json/pointer: reason",
// when it is not JSON or not a catalogue: numbers not 1, 2, 3... in order, no level or no
// bike, a negative price or points, a tag twice.
bool parse(const std::string& file, const std::string& text, Catalogue& out, std::string* error);

// Reads the data folder's catalogue now, unless the one read last came from the same path.
// False with `error` set to the one line when the file is missing or malformed (not logged:
// the caller says it); the catalogue is then empty (no level, no bike, nothing scores).
bool load(std::string* error = nullptr);

// The data folder's catalogue, read on first use (and again when the data folder changed);
// a file that cannot be used is logged once, and the catalogue is empty. Thread-safe.
std::shared_ptr<const Catalogue> get();

int levelCount();
// The level of that number, or nullptr.
const Level* level(const Catalogue& c, int number);
int bikeCount();
// The bike of that number, or nullptr.
const Bike* bike(const Catalogue& c, int number);
// The points of `tag`; 0 for a tag that does not score.
int pointsFor(std::string_view tag);

}  // namespace catalogue
