// The results screen on a small "Game Over" scene: what it banks, shows, unlocks and loads
// for every outcome the level scenes leave in the store.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/bests.h"
#include "core/catalogue.h"
#include "core/keys.h"
#include "fault_vfs.h"
#include "store_files.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "core/attempt_outcome.h"
#include "results/final_game_over.h"
#include "tests/engine_fixture.h"

namespace {

using rp::PlayerPrefs::GetInt;
using rp::PlayerPrefs::SetInt;
using rp::PlayerPrefs::SetString;

// The panels, the rating dialog and the loading bar start inactive, so a test that finds one shown
// knows the screen switched it on. The "@" values are the object paths the tests look up again
// through shown() and text(), and the two clip names are what sounds() is compared with. The three
// buttons sit at 0.3, 0.5 and 0.7 across, which the button row test relies on.
constexpr const char* kResults = R"({"objects": [
  {"name": "Screen", "components": [{"type": "AudioSource"}, {"type": "FinalGameOver",
    "crash": "@Canvas/Crash", "timeUp": "@Canvas/TimeUp", "levelComplete": "@Canvas/Complete",
    "dialog": "@Canvas/Rate", "nextbtn": "@Canvas/Next", "timeTxt": "@Canvas/Time", "earningTxt": "@Canvas/Earning",
    "bestTxt": "@Canvas/Best", "medalTxt": "@Canvas/Medal", "loading": "@Canvas/Loading", "loadingbar": "@Canvas/Loading/Bar",
    "levelCompleteClip": "levelComplete", "CrashClip": "crash"},
    {"type": "OutcomeReason", "reason": "@Canvas/Reason", "score": "@Canvas/ScoreRow/Score", "scoreRow": "@Canvas/ScoreRow"}]},
  {"name": "Canvas", "children": [
    {"name": "Crash", "active": false}, {"name": "TimeUp", "active": false}, {"name": "Complete", "active": false},
    {"name": "Rate", "active": false},
    {"name": "MenuButton", "components": [{"type": "RectTransform", "anchorMin": [0.3, 0.85], "anchorMax": [0.3, 0.85]}, {"type": "Button"}]},
    {"name": "RestartButton", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.85], "anchorMax": [0.5, 0.85]}, {"type": "Button"}]},
    {"name": "Next", "components": [{"type": "RectTransform", "anchorMin": [0.7, 0.85], "anchorMax": [0.7, 0.85]}, {"type": "Button"}]},
    {"name": "Time", "components": [{"type": "Text"}]}, {"name": "Earning", "components": [{"type": "Text"}]},
    {"name": "Reason", "components": [{"type": "Text"}]},
    {"name": "Best", "components": [{"type": "Text"}]}, {"name": "Medal", "components": [{"type": "Text"}]},
    {"name": "ScoreRow", "children": [{"name": "Score", "components": [{"type": "Text"}]}]},
    {"name": "Loading", "active": false, "children": [{"name": "Bar", "components": [{"type": "ProgressBar"}]}]}]}
]})";

// Keeps the names of loaded scenes in the order the engine reports them. open() empties the list
// once the results screen is up, so what a test reads afterwards are the loads that screen caused.
struct LoadCounter : rp::EngineModule {
    std::vector<std::string> loaded;
    void sceneLoaded(rp::Scene& s) override { loaded.push_back(s.name()); }
};

// The preferences outlive open(): each call builds a new engine but reads the same store, so cases
// in one loop see what earlier cases left unless they overwrite or delete it. Some tests need
// that, such as the bests that build up over several finishes; others reset the keys they check.
class ResultsTest : public EngineFixture {
public:
    // The address rateusnow() is expected to hand to the device.
    void SetUp() override { rp::Settings::set("store_url", "https://store.test/ramprider"); }
    void TearDown() override {
        // The counter belongs to this class and the engine pointer to the base, so the counter is
        // destroyed first. Detaching it and dropping the engine here keeps the engine from holding
        // a pointer to a dead module.
        if (engine) engine->removeModule(&counter);
        engine.reset();
    }
    // An attempt's keys as a level scene leaves them.
    void attempt(int level, const char* result, int earning, int time) {
        // Writes four keys and no more: the end reason, the score and the waiting ride stay as
        // they were. A test that needs those uses outcome::save instead.
        SetInt(keys::Level, level);
        SetInt(keys::Earning, earning);
        SetInt(keys::Time, time);
        SetString(keys::GameOver, result);
    }
    // Shows the results screen for whatever the store holds now and runs one frame, so the checks
    // that follow see the screen after its first frame. May be called repeatedly in one test;
    // objects taken from the previous engine must not be used afterwards.
    void open() {
        if (engine) engine->removeModule(&counter);
        makeEngine();
        engine->addModule(&counter);
        engine->registerSceneText(scenes::GameOver, kResults);
        engine->registerSceneText(scenes::MainMenu, R"({"objects": [{"name": "Menu"}]})");
        for (int n = 1; n <= catalogue::levelCount(); ++n)
            engine->registerSceneText("Level" + std::to_string(n), R"({"objects": [{"name": "Level"}]})");
        // A failed ASSERT here returns from open() alone; the calling test carries on.
        ASSERT_TRUE(engine->openScene(scenes::GameOver));
        // Cleared after the results scene itself has loaded but before its first frame, so a load
        // the screen starts on its own would still be recorded.
        counter.loaded.clear();
        engine->runFrame();
    }
    FinalGameOver& screen() { return *engine->findComponent<FinalGameOver>(); }
    // Asks for activity in the hierarchy, so an object under a hidden parent counts as hidden even
    // if its own flag is on.
    bool shown(const std::string& path) { return engine->findObject(path)->activeInHierarchy(); }
    std::string text(const std::string& path) { return engine->findObject(path)->GetComponent<rp::Text>()->text; }
    // Clip names in the order played. The list behind it grows until clearPlayedSounds(), so a
    // test that compares it clears it before each open().
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (auto& s : rp::playedSounds()) out.push_back(s.clip);
        return out;
    }

    LoadCounter counter;
};

TEST_F(ResultsTest, EveryOutcomeIsBankedAndShownWithItsPanelAndSound) {
    struct Case {
        const char* result;
        int earning, time;
        const char* panel;  // nullptr: none
        const char* sound;
        int banked;
    };
    // From a bank of 400, the completion gives 550 and the skip with the same 150 in its keys
    // stays at 400. The lower-case "levelcomplete" matches no panel and no sound, because outcomes
    // are compared with their case, yet its earnings are still banked: 550.
    for (const Case& c : {Case{"LevelComplete", 150, 37, "Canvas/Complete", "levelComplete", 150},
                          Case{"TimeUp", 0, 0, "Canvas/TimeUp", "crash", 0}, Case{"Crash", 0, 0, "Canvas/Crash", "crash", 0},
                          // A skip leaves the last attempt's keys: shown again, but not banked
                          // again, or skipping over and over would make money.
                          Case{"LevelSkipped", 150, 20, nullptr, nullptr, 0},
                          Case{"levelcomplete", 150, 5, nullptr, nullptr, 150}}) {
        SCOPED_TRACE(c.result);
        // Sounds and bank both carry over from the case before, so both are put back to a known
        // start.
        rp::clearPlayedSounds();
        SetInt(keys::TotalEarning, 400);
        attempt(2, c.result, c.earning, c.time);
        open();
        EXPECT_EQ(GetInt(keys::TotalEarning), 400 + c.banked);
        EXPECT_EQ(text("Canvas/Time"), " " + std::to_string(c.time) + " Sec");
        EXPECT_EQ(text("Canvas/Earning"), " $ " + std::to_string(c.earning));
        // Looks at all three panels, so a second panel showing beside the right one fails too. The
        // c.panel test comes first because a std::string must not be built from a null pointer.
        for (const char* panel : {"Canvas/Complete", "Canvas/TimeUp", "Canvas/Crash"})
            EXPECT_EQ(shown(panel), c.panel && std::string(panel) == c.panel) << panel;
        EXPECT_EQ(sounds(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        // The outcome keys are still in the store on the second frame, so this catches a screen
        // that would bank them again each frame.
        engine->runFrame();
        EXPECT_EQ(GetInt(keys::TotalEarning), 400 + c.banked) << "banked on the first frame only";
    }
}

TEST_F(ResultsTest, SaysWhyTheAttemptEndedAndItsScoreInLinesOfTheirOwn) {
    // One attempt as saved and the two lines the screen should make of it. The score row reads
    // "score / target", and an empty string stands for a hidden row.
    struct Case {
        const char* result;
        const char* why;
        int score, target;
        const char* line;   // the reason line
        const char* shown;  // the score row, empty when it is hidden
        bool skipped = false;  // then skipped: "GameOver" alone is written over the attempt
    } cases[] = {
        {outcome::Crash, reason::TooFewPoints, 20, 40, "Not enough points: 20 / 40", "20 / 40"},
        {outcome::Crash, reason::Water, 60, 40, "Fell into the water", "60 / 40"},
        {outcome::Crash, reason::Fall, 60, 40, "Fell off the road", "60 / 40"},
        {outcome::TimeUp, reason::TimeUp, 30, 40, "Time up: the clock ran out before the finish", "30 / 40"},
        {outcome::LevelComplete, reason::Complete, 70, 40, "Target reached: on to the next level", "70 / 40"},
        // A scene that gives no reason (the checkpoint levels): the outcome speaks for itself.
        {outcome::TimeUp, "", 0, 0, "Time up: the clock ran out before the finish", ""},
        {outcome::Crash, "", 0, 0, "Crashed", ""},
        // A skip gives no reason of its own, and the attempt before it is not this one.
        {outcome::Crash, reason::TooFewPoints, 20, 40, "", "", true},
        {outcome::LevelComplete, reason::Complete, 70, 40, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.skipped ? " (skipped after)" : ""));
        SetInt(keys::Level, 2);
        outcome::save(c.result, 0, 0, {c.why, c.score, c.target});
        // Overwrites the outcome alone, so the reason and score of the attempt before are still
        // stored. The screen has to ignore them for a skip: with 20 / 40 left over, both the
        // reason line and the score row must come up empty.
        if (c.skipped) SetString(keys::GameOver, outcome::LevelSkipped);
        open();
        EXPECT_EQ(text("Canvas/Reason"), c.line);
        // The first character of an empty string is zero, so this expects the row to be hidden
        // exactly when the case gives no text for it.
        EXPECT_EQ(shown("Canvas/ScoreRow"), *c.shown != 0);
        if (*c.shown) {
            EXPECT_EQ(text("Canvas/ScoreRow/Score"), c.shown);
        }
    }
}

// A run of attempts at one level on a fresh store, each checked for what the results screen
// says and what the store then holds as the level's bests.
TEST_F(ResultsTest, FinishesKeepTheBestTimeScoreAndMedalWithTheirBikes) {
    constexpr int kLevel = 4;
    const catalogue::Level* row = catalogue::level(*catalogue::get(), kLevel);
    // The attempts below are built from this level's own medal thresholds, so both must be set.
    // The two checks after it keep silverP - 1 from going negative and make gold's time a real
    // improvement on silver's, not a tie.
    ASSERT_TRUE(row && row->silver.set && row->gold.set);
    const int silverS = row->silver.seconds, silverP = row->silver.points;
    const int goldS = row->gold.seconds, goldP = row->gold.points;
    ASSERT_GT(silverP, 0);
    ASSERT_GT(goldS, silverS);
    // One ride, the lines expected on screen and the store expected afterwards. The stored values
    // are cumulative: they describe the best of the rides so far, not this ride alone.
    struct Attempt {
        const char* result;
        const char* why;
        int bike, time, score;
        std::string bestLine;  // empty: no best line shown
        std::string medalLine;
        int bestTime, bestTimeBike, bestScore, bestScoreBike, medal;  // stored afterwards; bestTime -1: none
    };
    auto left = [](const char* what, int s) { return fmt::format("{}: {} s left", what, s); };
    // Times are seconds left, so more is better. Suppose silver were 10 s and 60 points and gold
    // 20 s and 80: the finishes would be 10 s with 59 points (bronze), 10 s with 60 (silver), 25 s
    // with 80 (gold), then 1 s with 0. The last shows its own bronze, while the store keeps 25 s,
    // 80 points and gold. Where gold asks for no more points than silver, the third ride does not
    // beat the best score, so bike 5 keeps it.
    const Attempt attempts[] = {
        // Not finishes: nothing kept.
        {outcome::TimeUp, reason::TimeUp, 2, 0, silverP + 50, "", "", -1, 0, 0, 0, bests::None},
        {outcome::Crash, reason::Water, 2, 30, silverP + 50, "", "", -1, 0, 0, 0, bests::None},
        // A completion without the level scene's reason (a checkpoint level of "Game Play").
        {outcome::LevelComplete, "", 2, 30, silverP + 50, "", "", -1, 0, 0, 0, bests::None},
        // The first finish, just short of silver on points: bronze, and both bests.
        {outcome::LevelComplete, reason::Complete, 3, silverS, silverP - 1, left("New best", silverS), "Bronze medal!",
         silverS, 3, silverP - 1, 3, bests::Bronze},
        // Silver exactly: the same seconds (a tie keeps the first bike's), more points.
        {outcome::LevelComplete, reason::Complete, 5, silverS, silverP, left("Best", silverS), "Silver medal!", silverS,
         3, silverP, 5, bests::Silver},
        // Gold's seconds and points on a third bike.
        {outcome::LevelComplete, reason::Complete, 1, goldS + 5, goldP, left("New best", goldS + 5), "Gold medal!",
         goldS + 5, 1, std::max(silverP, goldP), goldP > silverP ? 1 : 5, bests::Gold},
        // A worse ride leaves every best, and the gold, where they were.
        {outcome::LevelComplete, reason::Complete, 2, 1, 0, left("Best", goldS + 5), "Bronze medal!", goldS + 5, 1,
         std::max(silverP, goldP), goldP > silverP ? 1 : 5, bests::Gold},
    };
    // The order matters: each row starts from the store the previous one left.
    for (size_t i = 0; i < std::size(attempts); ++i) {
        const Attempt& a = attempts[i];
        SCOPED_TRACE("attempt " + std::to_string(i));
        SetInt(keys::Level, kLevel);
        SetInt(keys::Vehicle, a.bike);
        // The bike comes from the Vehicle key, not from the saved outcome, so it has to be set
        // before the screen opens.
        outcome::save(a.result, 0, a.time, {a.why, a.score, 0});
        open();
        EXPECT_EQ(shown("Canvas/Best"), !a.bestLine.empty());
        EXPECT_EQ(shown("Canvas/Medal"), !a.bestLine.empty());
        if (!a.bestLine.empty()) {
            EXPECT_EQ(text("Canvas/Best"), a.bestLine);
            EXPECT_EQ(text("Canvas/Medal"), a.medalLine);
        }
        // Medals pay nothing: the bank grows by the attempt's earnings (0 here) alone.
        EXPECT_EQ(GetInt(keys::TotalEarning), 0);
        // Checks that the keys are absent rather than zero, since GetInt also reads 0 for a key
        // that was never written. The value checks below do not apply to such a row.
        if (a.bestTime < 0) {
            EXPECT_FALSE(rp::PlayerPrefs::HasKey(bests::bestTimeKey(kLevel)));
            EXPECT_FALSE(rp::PlayerPrefs::HasKey(bests::medalKey(kLevel)));
            continue;
        }
        EXPECT_EQ(GetInt(bests::bestTimeKey(kLevel)), a.bestTime);
        EXPECT_EQ(GetInt(bests::bestTimeBikeKey(kLevel)), a.bestTimeBike);
        EXPECT_EQ(GetInt(bests::bestScoreKey(kLevel)), a.bestScore);
        EXPECT_EQ(GetInt(bests::bestScoreBikeKey(kLevel)), a.bestScoreBike);
        EXPECT_EQ(GetInt(bests::medalKey(kLevel)), a.medal);
    }
    // Other levels keep nothing of it.
    EXPECT_FALSE(rp::PlayerPrefs::HasKey(bests::bestTimeKey(kLevel + 1)));
}

// The ride's recording is kept as the level's ghost only with a new best time, and the
// waiting copy is emptied either way.
TEST_F(ResultsTest, TheRideBecomesTheGhostOnlyWithANewBestTime) {
    // A ride of 30 s left sets the first best. 20 is worse and leaves the ghost alone, 30 again is
    // no new best, and 31 beats it and replaces the ghost.
    struct Case {
        int time;
        const char* ghostAfter;
    } cases[] = {{30, "ride-30"}, {20, "ride-30"}, {30, "ride-30"}, {31, "ride-31"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        SetInt(keys::Level, 2);
        outcome::save(outcome::LevelComplete, 150, c.time, {reason::Complete, 80, 60}, "ride-" + std::to_string(c.time));
        // Saving only parks the recording under GhostRide; the results screen then either moves it
        // to the level's ghost or drops it.
        EXPECT_EQ(rp::PlayerPrefs::GetString(keys::GhostRide), "ride-" + std::to_string(c.time));
        open();
        EXPECT_EQ(rp::PlayerPrefs::GetString(bests::ghostKey(2)), c.ghostAfter);
        EXPECT_EQ(rp::PlayerPrefs::GetString(keys::GhostRide), "");
    }
    // An attempt that did not finish leaves no recording waiting.
    outcome::save(outcome::LevelComplete, 150, 40, {reason::Complete, 80, 60}, "ride-40");
    // Saved without a recording and without opening the screen in between, so it is the save
    // itself that must empty the ride still waiting from the finish before.
    outcome::save(outcome::TimeUp, 0, 0, {reason::TimeUp, 80, 60});
    EXPECT_EQ(rp::PlayerPrefs::GetString(keys::GhostRide), "");
}

TEST(AttemptOutcome, AnAttemptWithoutAReasonClearsTheLastOne) {
    FreshProcess fresh;
    outcome::save(outcome::Crash, 0, 0, {reason::Water, 5, 40});
    // Leaving the reason out must write an empty one, not skip the key. Otherwise this time-up
    // would still carry the Water reason of the crash before it.
    outcome::save(outcome::TimeUp, 0, 0);
    EXPECT_EQ(rp::PlayerPrefs::GetString(keys::EndReason), "");
    EXPECT_EQ(rp::PlayerPrefs::GetString(keys::GameOver), outcome::TimeUp);
}

// Level 6 is both the newest unlocked level and a multiple of three, so one completion has to
// bank, unlock and ask for a rating together.
TEST_F(ResultsTest, FirstCompletionOfLevelSixUnlocksAndAsksForARating) {
    SetInt(keys::UnlockedLevel, 6);
    attempt(6, "LevelComplete", 150, 37);
    open();
    EXPECT_EQ(GetInt(keys::TotalEarning), 150);
    EXPECT_EQ(text("Canvas/Time"), " 37 Sec");
    EXPECT_EQ(text("Canvas/Earning"), " $ 150");
    EXPECT_EQ(GetInt(keys::UnlockedLevel), 7);
    EXPECT_TRUE(shown("Canvas/Rate"));
    EXPECT_TRUE(shown("Canvas/Complete"));
    // Showing the dialog is recorded under its own key. RateUs stays 0 until the player chooses to
    // rate, and that is the key that stops later dialogs.
    EXPECT_EQ(GetInt(keys::RateusShown), 1);
    EXPECT_EQ(GetInt(keys::RateUs), 0);
}

// The unlock moves by one, and only when the completed level equals the stored one: 6 of 6 gives
// 7, while 2 of 6 and 8 of 6 both stay at 6. A crash or a time-up at the edge unlocks nothing.
TEST_F(ResultsTest, CompletionUnlocksOnlyAtTheEdgeOfTheUnlockedRange) {
    struct Case {
        int level, unlocked, after;
        const char* result;
    };
    for (const Case& c : {Case{2, 6, 6, "LevelComplete"}, Case{6, 6, 7, "LevelComplete"}, Case{15, 15, 16, "LevelComplete"},
                          Case{8, 6, 6, "LevelComplete"}, Case{6, 6, 6, "Crash"}, Case{6, 6, 6, "TimeUp"},
                          Case{7, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), "LevelComplete"}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.result);
        SetInt(keys::UnlockedLevel, c.unlocked);
        attempt(c.level, c.result, 0, 0);
        // Replaces the 7 in the last case with the largest int, so the level does equal the
        // unlocked one and the only thing left to stop the step is the range: adding one would
        // overflow, and the value must stay put.
        if (c.unlocked == std::numeric_limits<int>::max()) SetInt(keys::Level, c.unlocked);
        open();
        EXPECT_EQ(GetInt(keys::UnlockedLevel), c.after);
    }
}

// Needs a completion, a level divisible by three and no earlier rating. 3 and 15 ask; 5 fails on
// the number, 6 on the rating already given and 9 on the crash.
TEST_F(ResultsTest, RateDialogOnMultiplesOfThreeUntilRated) {
    struct Case {
        int level, rated;
        const char* result;
        bool asks;
    };
    for (const Case& c : {Case{3, 0, "LevelComplete", true}, Case{5, 0, "LevelComplete", false},
                          Case{6, 1, "LevelComplete", false}, Case{9, 0, "Crash", false}, Case{15, 0, "LevelComplete", true}}) {
        SCOPED_TRACE(c.level);
        // Without this, the RateusShown key written for level 3 would still be there when level 5
        // is checked for its absence.
        rp::PlayerPrefs::DeleteAll();
        SetInt(keys::RateUs, c.rated);
        attempt(c.level, c.result, 0, 0);
        open();
        EXPECT_EQ(shown("Canvas/Rate"), c.asks);
        EXPECT_EQ(rp::PlayerPrefs::HasKey(keys::RateusShown), c.asks);
    }
}

TEST_F(ResultsTest, LaterBringsTheDialogBackRateNowStopsIt) {
    attempt(6, "LevelComplete", 150, 10);
    open();
    // Closes the dialog and opens no page. RateUs stays 0, which is why the next open() asks
    // again.
    screen().rateuslater();
    EXPECT_FALSE(shown("Canvas/Rate"));
    EXPECT_EQ(GetInt(keys::RateUs), 0);
    EXPECT_TRUE(rp::headlessDevice().openedURLs.empty());

    // The store still holds the completion of level 6, so this is the same outcome shown a second
    // time, now with RateusShown already set.
    open();
    ASSERT_TRUE(shown("Canvas/Rate")) << "Rateus does not silence the dialog";
    screen().rateusnow();
    EXPECT_FALSE(shown("Canvas/Rate"));
    EXPECT_EQ(GetInt(keys::RateUs), 1);
    EXPECT_EQ(rp::headlessDevice().openedURLs, std::vector<std::string>{"https://store.test/ramprider"});

    // The same completion a third time; with RateUs at 1 the dialog stays away.
    open();
    EXPECT_FALSE(shown("Canvas/Rate"));
}

// Without NEXT the two buttons left stand centred where the three did.
TEST_F(ResultsTest, TheButtonRowStaysCentredWithoutNext) {
    // Reads the current horizontal anchor. Three buttons at 0.3, 0.5 and 0.7 average 0.5, as do
    // two at 0.4 and 0.6, so the row keeps both its centre and its spacing of 0.2.
    auto x = [&](const char* path) { return engine->findObject(path)->GetComponent<rp::RectTransform>()->anchorMin.x; };
    const int last = catalogue::levelCount();
    for (int level : {last - 1, last}) {
        SCOPED_TRACE(level);
        attempt(level, "LevelComplete", 150, 10);
        open();
        // A further frame, so that a shift repeated every frame would show: the menu button would
        // reach 0.5 instead of staying at 0.4.
        engine->runFrame();
        if (level < last) {
            EXPECT_FLOAT_EQ(x("Canvas/MenuButton"), 0.3f);
            EXPECT_FLOAT_EQ(x("Canvas/RestartButton"), 0.5f);
            EXPECT_FLOAT_EQ(x("Canvas/Next"), 0.7f);
        } else {
            EXPECT_FALSE(shown("Canvas/Next"));
            EXPECT_FLOAT_EQ(x("Canvas/MenuButton"), 0.4f);
            EXPECT_FLOAT_EQ(x("Canvas/RestartButton"), 0.6f);
        }
    }
}

TEST_F(ResultsTest, NextGoesOnUpToTheLastLevelOnly) {
    const int last = catalogue::levelCount();
    attempt(last - 1, "LevelComplete", 150, 10);
    open();
    EXPECT_TRUE(shown("Canvas/Next"));
    // The press shows the loading bar and stores the new level at once; the scene itself is
    // counted after the following frame.
    frame([&] { screen().Next(); });
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_EQ(GetInt(keys::Level), last);
    frame();
    EXPECT_EQ(counter.loaded, std::vector<std::string>{"Level" + std::to_string(last)});

    // At the last level the button is hidden. With a stored number past the end it is shown, but
    // pressing it must do nothing in either case: same level, no bar, no load.
    for (int stored : {last, last + 1}) {
        SCOPED_TRACE(stored);
        attempt(stored, "LevelComplete", 150, 10);
        open();
        EXPECT_EQ(shown("Canvas/Next"), stored != last) << "hidden after the last level";
        frame([&] { screen().Next(); });
        // Extra frames give a load that was wrongly started time to turn up in the counter.
        frames(3);
        EXPECT_EQ(GetInt(keys::Level), stored);
        EXPECT_FALSE(shown("Canvas/Loading"));
        EXPECT_TRUE(counter.loaded.empty());
    }
}

TEST_F(ResultsTest, RestartAndMenuLoadBehindTheBar) {
    // The button's method, the stored level, the log lines the press should write and the scene it
    // should load. Restart logs the level number; mainMenu logs nothing.
    struct Case {
        void (FinalGameOver::*op)();
        int level;
        std::vector<std::string> logs;
        const char* scene;
    };
    const std::string fallback =
        "Level 0 is not one of the levels 1 to " + std::to_string(catalogue::levelCount()) + "; loading Level1";
    for (const Case& c : {Case{&FinalGameOver::Restart, 7, {"7"}, "Level7"},
                          Case{&FinalGameOver::mainMenu, 7, {}, "Main Menu"},
                          // A hand-edited level number must not strand the player here.
                          Case{&FinalGameOver::Restart, 0, {"0", fallback}, "Level1"}}) {
        SCOPED_TRACE(c.scene);
        attempt(c.level, "Crash", 0, 0);
        open();
        // Starts after open(), so it holds only what the press itself logs.
        rp::log::Capture log;
        // The inner parentheses are needed, because a call binds tighter than the member pointer
        // operator.
        frame([&] { (screen().*c.op)(); });
        EXPECT_TRUE(shown("Canvas/Loading"));
        EXPECT_EQ(log.lines(), c.logs);
        frame();
        EXPECT_EQ(counter.loaded, std::vector<std::string>{c.scene});
    }
}

TEST_F(ResultsTest, BankAtTheTopOfTheRangeStaysThere) {
    // Ten below the top, so adding 150 would overflow by 140. The bank must stop at the maximum
    // instead of wrapping to a negative sum.
    SetInt(keys::TotalEarning, std::numeric_limits<int>::max() - 10);
    attempt(3, "LevelComplete", 150, 1);
    open();
    EXPECT_EQ(GetInt(keys::TotalEarning), std::numeric_limits<int>::max());
}

// A store on disk that refuses every write, the way a full disk does: the screen still shows
// and unlocks what the player earned, and Next still goes to the next level.
TEST_F(ResultsTest, AFailedWriteNeitherLosesTheOutcomeNorLoadsTheWrongLevel) {
    // mkdtemp replaces the X's in place, so it needs this writable string, which names the real
    // directory afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "results_full_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string path = tmpl + "/prefs.db";
    {
        auto store = rp::PrefStore::open(path);
        ASSERT_TRUE(store);
        // PlayerPrefs gets a plain pointer while the unique_ptr keeps ownership. It must be set
        // back to null before the store goes out of scope, as the end of this block does.
        rp::PlayerPrefs::setStore(store.get());
        SetInt(keys::UnlockedLevel, 4);
        SetInt(keys::TotalEarning, 100);
        attempt(4, "LevelComplete", 150, 12);
        {
            // The fault lasts as long as this object, so writes work again from the end of the
            // inner block. The seeding above is done before it starts.
            testing_vfs::FaultVfs full;
            full.failWrites = SQLITE_FULL;
            open();
            // 100 + 150, read back although the write was refused: the store keeps the new values
            // in memory. Next depends on the same thing, since it must reach Level5 and not reload
            // the 4 still on disk.
            EXPECT_EQ(GetInt(keys::TotalEarning), 250);
            EXPECT_EQ(GetInt(keys::UnlockedLevel), 5);
            frame([&] { screen().Next(); });
            frame();
            EXPECT_EQ(counter.loaded, std::vector<std::string>{"Level5"});
        }
        SetInt(keys::Vehicle, 2);  // space again: this write carries the ones that failed
        rp::PlayerPrefs::setStore(nullptr);
    }
    // The first store is gone by now, so these values come from the file and prove that the failed
    // writes were carried over.
    auto reopened = rp::PrefStore::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt(keys::TotalEarning), 250);
    EXPECT_EQ(reopened->GetInt(keys::UnlockedLevel), 5);
    EXPECT_EQ(reopened->GetInt(keys::Level), 5);
    // Closes the database before its directory is deleted.
    reopened.reset();
    std::filesystem::remove_all(tmpl);
}

// Kills a game showing the results screen at random moments around its banking, with every
// write slowed to widen the moments between commits, and checks that each outcome is whole:
// the bank, the unlock, the level's bests, its medal and its ghost all moved, or none did.
TEST(ResultsKill, EveryOutcomeIsWholeAfterAKill) {
    constexpr int kRounds = 30;
    constexpr int kBank = 1000;
    std::string tmpl = (std::filesystem::temp_directory_path() / "results_kill_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // A fixed seed gives the same delays on every run, though where each kill lands still depends
    // on the machine's timing.
    std::mt19937 rng(0x5eed);
    // Up to 40 ms, the time of about twenty writes at the 2 ms each is slowed by, so kills can
    // fall before, during and after the banking.
    std::uniform_int_distribution<int> delayUs(0, 40000);
    int untouchedRounds = 0, bankedRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = tmpl + "/prefs" + std::to_string(round) + ".db";
        // Runs through levels 1 to 14 and starts over: round 13 uses level 14 and round 14 uses
        // level 1.
        const int level = 1 + round % 14;
        {
            // Seeds a finished ride at full speed and closes the store at the end of the block, so
            // no open database connection is carried into the child process. The unlocked level
            // equals the played one, so that banking must also move the unlock.
            auto store = rp::PrefStore::open(path);
            ASSERT_TRUE(store);
            store->SetInt(keys::TotalEarning, kBank);
            store->SetInt(keys::UnlockedLevel, level);
            store->SetInt(keys::Level, level);
            store->SetInt(keys::Earning, 150);
            store->SetInt(keys::Time, 20);
            store->SetString(keys::GameOver, "LevelComplete");
            store->SetString(keys::EndReason, reason::Complete);
            store->SetInt(keys::Score, 75);
            store->SetInt(keys::Vehicle, 2);
            store->SetString(keys::GhostRide, "the ride");
        }
        // The child opens the store with every write slowed, says so, and shows the screen.
        std::unique_ptr<testing_vfs::FaultVfs> slow;
        // Declared out here so that what the first lambda builds is still alive in the second.
        // Only the child fills them; in the parent they stay null.
        std::unique_ptr<rp::PrefStore> store;
        std::unique_ptr<rp::Engine> engine;
        char ready = 0;
        // The first lambda prepares and returns a letter that arrives in ready: 'r' once the scene
        // is registered, 'n' if the store would not open. The second shows the screen, which
        // starts the banking being interrupted.
        pid_t child = store_files::childThatWaits(
            [&] {
                slow = std::make_unique<testing_vfs::FaultVfs>();
                slow->slowWritesUs = 2000;
                store = rp::PrefStore::open(path);
                if (!store) return 'n';
                rp::PlayerPrefs::setStore(store.get());
                engine = std::make_unique<rp::Engine>();
                engine->registerSceneText(scenes::GameOver, kResults);
                return 'r';
            },
            ready,
            [&] {
                engine->openScene(scenes::GameOver);
                engine->runFrame();
            });
        ASSERT_GT(child, 0);
        ASSERT_EQ(ready, 'r');
        // Counted from the child's ready signal, so the time it takes to start and open the store
        // does not use up the delay.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        // SIGKILL cannot be caught, so no destructor or handler gets to finish a write; only what
        // has reached the file counts.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so it no longer holds the database when the parent
        // opens it. Ending by anything but a signal means the game stopped on its own, and the
        // round proves nothing.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself, status " << status;

        // SQLite rolls back a transaction the kill left half written when the file is next used,
        // so the reads below see committed values.
        auto after = rp::PrefStore::open(path);
        ASSERT_TRUE(after);
        const int bank = after->GetInt(keys::TotalEarning);
        const int unlocked = after->GetInt(keys::UnlockedLevel);
        // Nothing stored for the level and the ride still waiting. A ghost already moved, or a
        // waiting copy already emptied, would be half an outcome.
        const bool noBests = !after->HasKey(bests::bestTimeKey(level)) && !after->HasKey(bests::bestScoreKey(level)) &&
                             !after->HasKey(bests::medalKey(level)) && !after->HasKey(bests::ghostKey(level)) &&
                             after->GetString(keys::GhostRide) == "the ride";
        // The medal need only be bronze or better, because the thresholds differ between levels
        // and 20 s with 75 points may earn more on some.
        const bool bestsKept = after->GetInt(bests::bestTimeKey(level)) == 20 &&
                               after->GetInt(bests::bestTimeBikeKey(level)) == 2 &&
                               after->GetInt(bests::bestScoreKey(level)) == 75 &&
                               after->GetInt(bests::medalKey(level)) >= bests::Bronze &&
                               after->GetString(bests::ghostKey(level)) == "the ride" && after->GetString(keys::GhostRide).empty();
        // In round 3, on level 4, a whole outcome is either 1000 with level 4 unlocked and no
        // bests, or 1150 with level 5 unlocked and all bests kept. 1150 with level 4 still the
        // newest fails.
        const bool untouched = bank == kBank && unlocked == level && noBests;
        const bool banked = bank == kBank + 150 && unlocked == level + 1 && bestsKept;
        EXPECT_TRUE(untouched || banked) << "bank " << bank << ", unlocked " << unlocked << " of " << level
                                         << ", bests " << (noBests ? "none" : bestsKept ? "kept" : "partly kept");
        (banked ? bankedRounds : untouchedRounds)++;
    }
    // Both sides of the commit were hit, so the kills did land around it.
    EXPECT_GT(untouchedRounds, 0);
    EXPECT_GT(bankedRounds, 0);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
