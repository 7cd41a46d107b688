// Graphics presets and the automatic render scale: which preset is in force (the player's
// stored choice, the settings file, Auto), what each changes, and how Auto steps the scale
// on a fake clock of frame times: down when frames run slow, up again only with room to spare
// and after a wait, never below the floor, and without pumping between two steps.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "tests/engine_fixture.h"

using namespace rp;
using namespace rp::graphics;

namespace {

constexpr double kCap = 1.0 / 60.0;

// Feeds `n` frames of `seconds` each; how many times the scale changed.
int feed(AutoScale& a, double seconds, int n) {
    int changes = 0;
    for (int i = 0; i < n; ++i) changes += a.frame(seconds);
    return changes;
}

// A fake machine: a frame's time grows with the pixels drawn (the square of the scale), plus
// a fixed part that does not.
double machine(float scale, double fullScaleSeconds, double fixedSeconds = 0.002) {
    return fixedSeconds + (fullScaleSeconds - fixedSeconds) * scale * scale;
}

TEST(GraphicsPresets, NamesAndWhatEachChanges) {
    for (Preset p : {Preset::Auto, Preset::Low, Preset::Medium, Preset::High}) {
        auto back = presetFromName(presetName(p));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, p);
    }
    for (const char* bad : {"", "High", "ultra", "low "}) EXPECT_FALSE(presetFromName(bad)) << bad;

    const Quality high = qualityOf(Preset::High), medium = qualityOf(Preset::Medium), low = qualityOf(Preset::Low);
    // High is the full picture.
    EXPECT_EQ(high.renderScale, 1.0f);
    EXPECT_TRUE(high.reflections);
    EXPECT_TRUE(high.softShadows);
    // Each step down costs less in every respect, and never more.
    EXPECT_LT(medium.renderScale, high.renderScale);
    EXPECT_LT(low.renderScale, medium.renderScale);
    EXPECT_LE(medium.reliefDistance, high.reliefDistance);
    EXPECT_LE(low.reliefDistance, medium.reliefDistance);
    EXPECT_LE(low.shadowMapSize, medium.shadowMapSize);
    EXPECT_LE(medium.particleBudget, high.particleBudget);
    EXPECT_LE(low.particleBudget, medium.particleBudget);
    EXPECT_FALSE(low.reflections);
    // Auto draws Medium's features; only its scale moves.
    const Quality autoQ = qualityOf(Preset::Auto);
    EXPECT_EQ(autoQ.reliefDistance, medium.reliefDistance);
    EXPECT_EQ(autoQ.shadowMapSize, medium.shadowMapSize);
    EXPECT_EQ(autoQ.renderScale, 1.0f);
}

TEST(AutoScale, SlowFramesLowerTheScaleFarEnoughAtOnce) {
    AutoScale a(1.0f, 0.25f);
    // Well within the cap: nothing moves.
    EXPECT_EQ(feed(a, 0.010, 300), 0);
    EXPECT_EQ(a.scale(), 1.0f);
    // A frame of 50 ms at full scale needs about a third of the pixels: one window of slow
    // frames takes it most of the way, not one small step a window.
    EXPECT_EQ(feed(a, machine(a.scale(), 0.050), 30), 1);
    EXPECT_LE(a.scale(), 0.6f);
    EXPECT_NE(a.reason().find("over the cap"), std::string::npos) << a.reason();
    // Then it settles where the machine holds the cap.
    for (int i = 0; i < 40; ++i) feed(a, machine(a.scale(), 0.050), 30);
    EXPECT_LE(machine(a.scale(), 0.050), kCap * 1.08);
    EXPECT_GE(machine(a.scale(), 0.050), kCap * 0.5) << "went lower than it needed";
}

TEST(AutoScale, OneHitchMovesNothing) {
    AutoScale a(1.0f, 0.25f);
    for (int i = 0; i < 10; ++i) {
        feed(a, 0.012, 29);
        EXPECT_FALSE(a.frame(0.5));  // a level loading: the median of the window ignores it
    }
    EXPECT_EQ(a.scale(), 1.0f);
}

TEST(AutoScale, RaisesAgainOnlyAfterAWaitAndWithRoomToSpare) {
    AutoScale::Tuning t;
    AutoScale a(1.0f, 0.25f, t);
    feed(a, 0.040, 30);
    const float lowered = a.scale();
    ASSERT_LT(lowered, 1.0f);
    // The load goes away at once; the scale stays put until the wait after a step down is over.
    int frames = 0;
    while (a.scale() == lowered && frames < 2000) {
        a.frame(0.004);
        ++frames;
    }
    EXPECT_GE(frames, t.holdAfterLower);
    EXPECT_GT(a.scale(), lowered);
    EXPECT_NE(a.reason().find("room to spare"), std::string::npos) << a.reason();
    // Up one step at a time, back to full scale.
    feed(a, 0.004, 3000);
    EXPECT_EQ(a.scale(), 1.0f);

    // Frames that fit now but would not fit one step up keep the scale where it is.
    AutoScale b(0.6f, 0.25f, t);
    const float up = AutoScale::steps()[2];  // 0.72, the step above 0.6
    ASSERT_FLOAT_EQ(up, 0.72f);
    const double fits = kCap * 0.9;  // at 0.6; one step up would take 0.9 * (0.72 / 0.6)^2 of the cap
    EXPECT_EQ(feed(b, fits, 3000), 0);
    EXPECT_FLOAT_EQ(b.scale(), 0.6f);
}

TEST(AutoScale, AMachineOnTheEdgeDoesNotPump) {
    // Fits at 0.6 with room to spare by the scale-squared rule, but the fixed part of its frame
    // makes 0.72 run over: each step up is taken back.
    auto edge = [](float s) { return s > 0.65f ? kCap * 1.2 : kCap * 0.5; };
    AutoScale a(0.6f, 0.25f);
    std::vector<int> raisedAt;
    float last = a.scale();
    for (int f = 0; f < 60 * 120; ++f) {  // two minutes at 60 frames a second
        a.frame(edge(a.scale()));
        if (a.scale() > last) raisedAt.push_back(f);
        last = a.scale();
    }
    ASSERT_GE(raisedAt.size(), 2u) << "never tried a step up";
    // The waits between tries grow: a few tries in two minutes, not one every few seconds.
    EXPECT_LE(raisedAt.size(), 6u);
    for (size_t i = 2; i < raisedAt.size(); ++i)
        EXPECT_GT(raisedAt[i] - raisedAt[i - 1], raisedAt[i - 1] - raisedAt[i - 2]) << "try " << i;
}

TEST(AutoScale, NeverBelowTheReadableFloor) {
    struct Case {
        int rows;
        float floor;
    };
    // 360 rows at least, and never below a quarter.
    for (Case c : {Case{720, 0.5f}, Case{1080, 0.35f}, Case{2160, 0.25f}, Case{3240, 0.25f}, Case{360, 1.0f}}) {
        SCOPED_TRACE(c.rows);
        AutoScale a(1.0f, AutoScale::floorFor(c.rows));
        EXPECT_FLOAT_EQ(a.floor(), c.floor);
        feed(a, 1.0, 300);  // hopelessly slow
        EXPECT_FLOAT_EQ(a.scale(), c.floor);
        EXPECT_GE(a.scale() * static_cast<float>(c.rows), c.rows >= 360 ? 359.0f : 0.0f);
    }
    // A stored scale under the floor starts at the floor; a bigger screen's floor lifts it.
    AutoScale b(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(b.scale(), 0.5f);
    AutoScale c(0.3f, 0.25f);
    c.setFloor(AutoScale::floorFor(720));
    EXPECT_FLOAT_EQ(c.scale(), 0.5f);
}

class GraphicsState : public ::testing::Test {
protected:
    FreshProcess fresh;
};

TEST_F(GraphicsState, ThePlayersChoiceThenTheSettingsFileThenAuto) {
    log::Capture log;
    loadSaved();
    EXPECT_EQ(preset(), Preset::Auto);

    Settings::set("graphics", "low");
    loadSaved();
    EXPECT_EQ(preset(), Preset::Low);
    EXPECT_FLOAT_EQ(current().renderScale, qualityOf(Preset::Low).renderScale);

    Settings::set("graphics", "shiny");
    log.clear();
    loadSaved();
    EXPECT_EQ(preset(), Preset::Auto);
    EXPECT_TRUE(log.contains("Settings: graphics \"shiny\" is not auto, low, medium or high; using auto"));

    // Chosen in the panel: in force at once, kept, and it wins over the file next time.
    Settings::set("graphics", "low");
    setPreset(Preset::High);
    EXPECT_EQ(preset(), Preset::High);
    EXPECT_EQ(PlayerPrefs::GetString(kPresetKey), "high");
    reset();
    loadSaved();
    EXPECT_EQ(preset(), Preset::High);
    // A stored value the game does not know falls back to the file.
    PlayerPrefs::SetString(kPresetKey, "ultra");
    loadSaved();
    EXPECT_EQ(preset(), Preset::Low);
}

// A browser tells its pixel ratio before the store is read: a phone's page (three pixels to
// the point and more) starts lower on its first run, a desktop's does not, and a scale kept
// from an earlier run wins over either.
TEST_F(GraphicsState, AFirstRunAtAPhonesPixelDensityStartsLower) {
    struct Case {
        double ratio;
        float start;  // the step Auto starts on
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{1.0, 1.0f}, Case{2.0, 1.0f}, Case{3.0, 0.72f}, Case{4.0, 0.5f}, Case{12.0, 0.25f},
                          Case{0.0, 1.0f}, Case{-3.0, 1.0f}, Case{nan, 1.0f}}) {
        SCOPED_TRACE(c.ratio);
        reset();
        PlayerPrefs::DeleteKey(kAutoScaleKey);
        log::Capture log;
        setFirstScale(firstScaleFor(c.ratio));
        loadSaved();
        EXPECT_FLOAT_EQ(current().renderScale, c.start);
        EXPECT_EQ(log.contains(fmt::format("Graphics: auto (the default), render scale starting at {:.2f}, for the "
                                           "screen's pixel density",
                                           c.start)),
                  c.start < 1.0f);
    }
    PlayerPrefs::SetFloat(kAutoScaleKey, 0.85f);
    setFirstScale(firstScaleFor(3.0));
    loadSaved();
    EXPECT_FLOAT_EQ(current().renderScale, 0.85f);
}

TEST_F(GraphicsState, AutoStartsWhereItLastSettledAndSaysWhy) {
    PlayerPrefs::SetFloat(kAutoScaleKey, 0.6f);
    log::Capture log;
    loadSaved();
    EXPECT_FLOAT_EQ(current().renderScale, 0.6f);
    EXPECT_TRUE(log.contains("Graphics: auto (the default), render scale starting at 0.60, the last one used here"));

    // Slow frames on a 720-row screen: lowered to the floor, logged, and kept for next time.
    for (int i = 0; i < 30; ++i) frameDrawn(0.2, 720);
    EXPECT_FLOAT_EQ(current().renderScale, 0.5f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(kAutoScaleKey), 0.5f);
    bool said = false;
    for (const std::string& l : log.lines())
        said = said || (l.rfind("Graphics: auto render scale 0.50 (frames took 200.0 ms", 0) == 0 &&
                        l.find("scale 0.60 -> 0.50") != std::string::npos);
    EXPECT_TRUE(said);

    // Another preset: frame times change nothing.
    setPreset(Preset::Medium);
    for (int i = 0; i < 300; ++i) frameDrawn(0.001, 720);
    EXPECT_FLOAT_EQ(current().renderScale, qualityOf(Preset::Medium).renderScale);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(kAutoScaleKey), 0.5f);
}

}  // namespace
