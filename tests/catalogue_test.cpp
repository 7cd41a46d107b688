// The catalogue of levels, bikes and points: what the reader refuses, and that the shipped
// one matches the scenes the generators wrote from it.
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/scene_load.h"
#include "engine/data_dir.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace {

// A catalogue of one level, one bike and one tag, with `level`, `bike` and `tag` standing for
// the rows (each a JSON object's members).
std::string text(const std::string& level, const std::string& bike, const std::string& tag) {
    // The braces around each row are added here, so a row string that holds "}, {" in its middle
    // becomes two rows. That is how a test can ask for a second bike without another helper.
    return R"({"levels": [{)" + level + R"(}], "bikes": [{)" + bike + R"(}], "scoring": [{)" + tag + "}]}";
}
// These three rows are valid as they stand, and a refusal test swaps or extends just one of them,
// so the error it gets can come from nowhere else. The numbers have to be 1, because rows are
// numbered in order from 1. More members are added by appending text that starts with a comma.
const std::string kLevel = R"("number": 1, "course": "First Ride", "setting": "harbour", "target": 50, "time": 95.0)";
const std::string kBike = R"("number": 1, "name": "Scooter", "price": 0, "model": "scooter")";
const std::string kTag = R"("tag": "egg", "points": 20)";

TEST(Catalogue, ReadsRowsInOrder) {
    catalogue::Catalogue c;
    std::string why;
    // The bike string closes the first row and opens another, so the list reads Scooter as number
    // 1 and Trail as number 2.
    ASSERT_TRUE(catalogue::parse("c.json", text(kLevel, kBike + R"(}, {"number": 2, "name": "Trail", "price": 300, "model": "trail")", kTag),
                                 c, &why))
        << why;
    ASSERT_EQ(c.levels.size(), 1u);
    EXPECT_EQ(c.levels[0].course, "First Ride");
    EXPECT_EQ(c.levels[0].target, 50);
    EXPECT_FLOAT_EQ(c.levels[0].time, 95.0f);
    ASSERT_EQ(c.bikes.size(), 2u);
    // Bikes are looked up by their number and not by list index: number 2 is the row at index 1.
    // Numbers on either side of the list, 3 and 0 here, give a null pointer.
    EXPECT_EQ(catalogue::bike(c, 2)->price, 300);
    EXPECT_EQ(catalogue::bike(c, 3), nullptr);
    EXPECT_EQ(catalogue::bike(c, 0), nullptr);
    EXPECT_EQ(c.scoring[0].points, 20);
    EXPECT_FALSE(c.levels[0].silver.set) << "a level may leave its medals out: bronze only";
    EXPECT_FALSE(c.levels[0].gold.set);
}

TEST(Catalogue, ReadsALevelsMedalBars) {
    catalogue::Catalogue c;
    std::string why;
    // The medal bars are optional members of the level row, so they are appended to it. Each one
    // that is present turns on its own set flag.
    ASSERT_TRUE(catalogue::parse(
        "c.json", text(kLevel + R"(, "silver": {"seconds": 12, "points": 60}, "gold": {"seconds": 25, "points": 80})", kBike, kTag),
        c, &why))
        << why;
    EXPECT_TRUE(c.levels[0].silver.set);
    EXPECT_EQ(c.levels[0].silver.seconds, 12);
    EXPECT_EQ(c.levels[0].gold.points, 80);
}

// Each case has one fault and the exact line it must produce: file name, path to the place, then
// the reason. Paths count list entries from 0 while rows are numbered from 1, so the first level
// is /levels/0 and the repeated tag in the second row is /scoring/1/tag. The cut-off JSON text is
// 12 bytes long, hence the error at byte 13, just past its end.
TEST(Catalogue, RefusesWhatIsNoCatalogueWithOneLine) {
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"not JSON", "{\"levels\": [", "c.json: /: malformed JSON at byte 13"},
        {"not an object", "[]", "c.json: /: a catalogue is a JSON object of levels, bikes and scoring"},
        {"no bikes", R"({"levels": [{)" + kLevel + R"(}], "scoring": [{)" + kTag + "}]}", "c.json: /: \"bikes\" is missing"},
        {"no levels in the list", R"({"levels": [], "bikes": [{)" + kBike + R"(}], "scoring": [{)" + kTag + "}]}",
         "c.json: /levels: expected a list of one row or more"},
        // The number is what saves and scene names hold: a gap would move a player's progress.
        {"a level numbered out of order", text(R"("number": 2, "course": "A", "setting": "harbour", "target": 1, "time": 9)", kBike, kTag),
         "c.json: /levels/0/number: expected 1 (rows are numbered in order from 1), got 2"},
        {"a bike numbered as text", text(kLevel, R"("number": "1", "name": "S", "price": 0, "model": "m")", kTag),
         "c.json: /bikes/0/number: expected a whole number, got \"1\""},
        {"a bike without a model", text(kLevel, R"("number": 1, "name": "S", "price": 0)", kTag),
         "c.json: /bikes/0: \"model\" is missing"},
        {"a negative price", text(kLevel, R"("number": 1, "name": "S", "price": -5, "model": "m")", kTag),
         "c.json: /bikes/0/price: a price is 0 or more"},
        {"no time", text(R"("number": 1, "course": "A", "setting": "harbour", "target": 1, "time": 0)", kBike, kTag),
         "c.json: /levels/0/time: expected seconds above 0, got 0"},
        {"a price beyond an int", text(kLevel, R"("number": 1, "name": "S", "price": 1e40, "model": "m")", kTag),
         "c.json: /bikes/0/price: expected a whole number, got 1e+40"},
        {"a tag twice", R"({"levels": [{)" + kLevel + R"(}], "bikes": [{)" + kBike + R"(}], "scoring": [{)" + kTag + "}, {" + kTag + "}]}",
         "c.json: /scoring/1/tag: 'egg' is listed twice"},
        {"a medal bar as a number", text(kLevel + R"(, "gold": 30)", kBike, kTag),
         "c.json: /levels/0/gold: expected {\"seconds\": S, \"points\": P}"},
        {"a medal bar without points", text(kLevel + R"(, "silver": {"seconds": 5})", kBike, kTag),
         "c.json: /levels/0/silver: \"points\" is missing"},
        {"a medal bar below 0", text(kLevel + R"(, "silver": {"seconds": -5, "points": 3})", kBike, kTag),
         "c.json: /levels/0/silver: seconds and points are 0 or more"},
        {"an empty course name", text(R"("number": 1, "course": "", "setting": "harbour", "target": 1, "time": 9)", kBike, kTag),
         "c.json: /levels/0/course: expected a name, got \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue::Catalogue out;
        // Three blank levels act as a marker. No case lists more than one level, so a count of 3
        // after the call shows that parse() did not put a half-read result into the caller's
        // catalogue.
        out.levels.resize(3);
        std::string why;
        EXPECT_FALSE(catalogue::parse("c.json", c.text, out, &why));
        EXPECT_EQ(why, c.line);
        EXPECT_EQ(out.levels.size(), 3u) << "a refused file leaves what was there";
    }
}

// The data folder is the game's: a test that points it elsewhere puts it back.
class DataFolder : public ::testing::Test {
protected:
    // The process id in the folder name keeps test programs running side by side apart, and
    // clearing the folder first removes what an earlier run with the same id may have left. The
    // data folder is made here because an output file stream does not create folders, so write()
    // would otherwise have nowhere to put its file.
    void SetUp() override {
        saved_ = rp::dataDir();
        dir_ = fs::temp_directory_path() / ("rp-catalogue-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    // The game's folder is restored before the temporary one is deleted, so the setting does not
    // point at a folder that is gone. GoogleTest also runs this after a failed ASSERT, which keeps
    // one failure from spreading to later tests.
    void TearDown() override {
        rp::setDataDir(saved_);
        fs::remove_all(dir_);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the test goes on to read it.
    void write(const std::string& text) { std::ofstream(dir_ / catalogue::kPath) << text; }
    std::string saved_;
    fs::path dir_;
};

TEST_F(DataFolder, AMissingCatalogueIsOneLineAndNoContent) {
    // This folder is not created by SetUp(), so the catalogue's path leads nowhere.
    rp::setDataDir((dir_ / "nowhere").string());
    rp::log::Capture cap;
    std::string why;
    EXPECT_FALSE(catalogue::load(&why));
    const std::string line = (dir_ / "nowhere" / catalogue::kPath).string() +
                             ": cannot be read: the game's content (levels, bikes, points) is listed there";
    EXPECT_EQ(why, line);
    EXPECT_TRUE(cap.lines().empty()) << "load() leaves the saying to its caller";
    // With nothing loaded, the questions answer 0 instead of failing. They are asked after the log
    // check because asking can itself log the missing file, as the next test shows.
    EXPECT_EQ(catalogue::levelCount(), 0);
    EXPECT_EQ(catalogue::bikeCount(), 0);
    EXPECT_EQ(catalogue::pointsFor("egg"), 0);
}

TEST_F(DataFolder, IsReadAgainWhenTheDataFolderChanges) {
    // The egg is worth 35 here and not the 20 of kTag, so the answer below has to come from this
    // file.
    write(text(kLevel, kBike, R"("tag": "egg", "points": 35)"));
    rp::setDataDir(dir_.string());
    rp::log::Capture cap;
    EXPECT_EQ(catalogue::pointsFor("egg"), 35);
    EXPECT_EQ(catalogue::levelCount(), 1);
    // No load() call follows the change of folder: the next question has to notice it and read
    // again. The second levelCount() repeats the question on purpose, to show that a failed read
    // is remembered and not logged anew.
    rp::setDataDir((dir_ / "nowhere").string());
    EXPECT_EQ(catalogue::levelCount(), 0);
    EXPECT_EQ(catalogue::levelCount(), 0);
    ASSERT_EQ(cap.lines().size(), 1u) << "a missing file is said once, not at every question";
    rp::setDataDir(saved_);
    // The written file had one level and the missing one counts as none, so a count above 1 cannot
    // be left over from either.
    EXPECT_GT(catalogue::levelCount(), 1);
}

// The generators write a scene for each level the catalogue lists, and none past them.
TEST(ShippedCatalogue, ListsTheLevelsTheScenesHold) {
    std::string why;
    ASSERT_TRUE(catalogue::load(&why)) << why;
    auto c = catalogue::get();
    ASSERT_FALSE(c->levels.empty());
    const fs::path scenes = fs::path(rp::dataDir()) / "scenes";
    for (const catalogue::Level& l : c->levels)
        EXPECT_TRUE(fs::exists(scenes / (sceneload::levelSceneName(l.number) + ".json"))) << l.number;
    // Since levels are numbered from 1 without gaps, the count plus 1 is the first number past the
    // list. A scene file under that number would mean that the scenes were written from a longer
    // catalogue.
    EXPECT_FALSE(fs::exists(scenes / (sceneload::levelSceneName(catalogue::levelCount() + 1) + ".json")));
    for (const catalogue::Bike& b : c->bikes) EXPECT_FALSE(b.model.empty()) << b.name;
}

}  // namespace
