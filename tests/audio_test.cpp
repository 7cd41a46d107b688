// The sound components without a sound device: a bike's engine, wind, skid and landing,
// impacts by material, splashes, a scene's song, and the player's volumes with the settings
// panel that sets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/sound_settings.h"
#include "engine/audio.h"
#include "engine/graphics.h"
#include "bike/bike_sound.h"
#include "bike/impact_sound.h"
#include "bike/splash_zone.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "bike/bike_controller.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

EngineConfig fixedSteps() {
    EngineConfig c;
    c.frameTime = 0.02;
    return c;
}

int played(const std::string& clip) {
    return static_cast<int>(std::count_if(playedSounds().begin(), playedSounds().end(),
                                          [&](const PlayedSound& s) { return s.clip == clip; }));
}

// A fresh process for each case: its store, volumes and played sounds start empty.
class Audio : public ::testing::Test {
protected:
    void open(const std::string& objects) {
        engine.registerSceneText("T", R"({"objects": [)" + objects + "]}");
        ASSERT_TRUE(engine.openScene("T"));
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame();
    }
    FreshProcess fresh;
    Engine engine{fixedSteps()};
};

// ---- a bike -----------------------------------------------------------------------------------

// A bike with no physics world: its controller's speed and ground contact are set by hand.
struct HandBike {
    BikeController* bike;
    BikeSound* sound;
    Rigidbody* body;
};
HandBike handBike(Engine& e) {
    GameObject* o = e.createObject("Bike");
    HandBike b{o->AddComponent<BikeController>(), nullptr, o->AddComponent<Rigidbody>()};
    b.bike->topSpeed = 100.0f;
    b.bike->grounded = true;
    b.sound = o->AddComponent<BikeSound>();
    b.sound->idleRpm = 1500.0f;
    b.sound->redlineRpm = 10000.0f;
    return b;
}

TEST_F(Audio, EngineRevsFollowSpeedAndThrottle) {
    HandBike b = handBike(engine);
    struct Step {
        const char* what;
        float kmh;
        float throttle;
    } steps[] = {{"standing", 0, 0}, {"revving on the spot", 0, 1}, {"cruising slowly", 30, 0.5f},
                 {"cruising fast", 80, 0.5f}, {"flat out", 100, 1}};
    float last = 0.0f;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        b.bike->speed = s.kmh;
        Input::setScriptDrive(Input::DriveInput{s.throttle, 0.0f});
        run(60);
        EXPECT_GT(b.sound->rpm, last);
        EXPECT_LE(b.sound->rpm, b.sound->redlineRpm * 1.03f) << "past the limiter";
        last = b.sound->rpm;
    }
    EXPECT_NEAR(b.sound->load, 1.0f, 0.05f);
    // Shutting the throttle drops the load at once and the revs with the speed.
    Input::setScriptDrive(Input::DriveInput{0.0f, 0.0f});
    b.bike->speed = 20.0f;
    run(60);
    EXPECT_LT(b.sound->rpm, last * 0.6f);
    EXPECT_LT(b.sound->load, 0.2f);
}

TEST_F(Audio, RevsRiseWithSpeedAtAnyThrottle) {
    BikeSound s;
    s.idleRpm = 1400.0f;
    s.redlineRpm = 9500.0f;
    for (float throttle : {-1.0f, 0.0f, 0.5f, 1.0f})
        for (bool inAir : {false, true}) {
            SCOPED_TRACE(std::to_string(throttle) + (inAir ? " in the air" : " on the ground"));
            float last = 0.0f;
            for (float share = 0.0f; share <= 1.001f; share += 0.1f) {
                float r = s.targetRpm(share, throttle, inAir);
                EXPECT_GE(r, last);
                EXPECT_GE(r, s.idleRpm);
                last = r;
            }
        }
    // In the air an open throttle spins the wheel up whatever the speed.
    EXPECT_GT(s.targetRpm(0.1f, 1.0f, true), s.targetRpm(0.1f, 1.0f, false));
}

TEST_F(Audio, WindSkidAndLanding) {
    HandBike b = handBike(engine);
    run(5);
    EXPECT_FLOAT_EQ(b.sound->wind, 0.0f);
    EXPECT_FLOAT_EQ(b.sound->skid, 0.0f);

    // Fast, braking hard: the wind blows and the tyres skid.
    b.body->setVelocity(Vec3(0.0f, 0.0f, 25.0f));
    b.bike->speed = 90.0f;
    Input::setScriptDrive(Input::DriveInput{-1.0f, 0.0f});
    run(30);
    EXPECT_GT(b.sound->wind, 0.4f);
    EXPECT_GT(b.sound->skid, 0.5f);
    // Sliding sideways skids as well, without the brake.
    Input::setScriptDrive(Input::DriveInput{0.0f, 0.0f});
    b.body->setVelocity(Vec3(6.0f, 0.0f, 10.0f));
    b.bike->speed = 36.0f;
    run(30);
    EXPECT_GT(b.sound->skid, 0.3f);

    // A bump is no jump: a tenth of a second off the ground lands without a thump.
    b.body->setVelocity(Vec3(0.0f, -6.0f, 10.0f));
    b.bike->grounded = false;
    run(5);
    b.bike->grounded = true;
    run(1);
    EXPECT_EQ(played("thump"), 0);
    // A jump that comes down hard does.
    b.bike->grounded = false;
    run(40);
    b.bike->grounded = true;
    run(1);
    EXPECT_EQ(played("thump"), 1);
    EXPECT_EQ(b.sound->landings, 1);
    run(10);
    EXPECT_EQ(played("thump"), 1) << "one landing, one thump";
}

// ---- impacts and splashes, through the physics world --------------------------------------------

TEST_F(Audio, ImpactsSoundByMaterialOncePerKnock) {
    PhysicsModule physics;
    engine.addModule(&physics);
    // A crate dropped from 3 m onto the ground, and a barrel set down gently beside it.
    open(R"(
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Crate", "position": [0, 3.5, 0], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5}, {"type": "ImpactSound", "material": "wood"}]},
        {"name": "Barrel", "position": [4, 0.52, 0], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5}, {"type": "ImpactSound", "material": "metal"}]},
        {"name": "Odd", "position": [-4, 3.5, 0], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5}, {"type": "ImpactSound", "material": "jelly"}]}
    )");
    run(60);
    engine.removeModule(&physics);
    EXPECT_GE(played("smashWood"), 1);
    EXPECT_LE(played("smashWood"), 2) << "a knock heard from each contact point";
    EXPECT_EQ(played("smashMetal"), 0) << "set down too gently to sound";
    // A material the game does not know knocks like wood, after one line in the log.
    EXPECT_GE(engine.findObject("Odd")->GetComponent<ImpactSound>()->plays, 1);
}

TEST_F(Audio, FallingIntoTheSeaSplashesOnce) {
    PhysicsModule physics;
    engine.addModule(&physics);
    open(R"(
        {"name": "Sea", "position": [0, -4, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [40, 3, 40]}, {"type": "SplashZone"}]},
        {"name": "Rock", "position": [5, -4, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Bike", "position": [0, 2, 0], "components": [
            {"type": "Rigidbody", "mass": 150}, {"type": "BoxCollider", "size": [0.4, 0.4, 1.4]}],
         "children": [{"name": "Rider", "position": [0, 0.8, 0], "components": [{"type": "CapsuleCollider"}]}]}
    )");
    run(80);
    engine.removeModule(&physics);
    EXPECT_EQ(played("splash"), 1) << "the bike and its rider entering are one splash; the rock none";
    EXPECT_EQ(engine.findObject("Sea")->GetComponent<SplashZone>()->splashes, 1);
}

// ---- music and volumes --------------------------------------------------------------------------

TEST_F(Audio, ASceneStartsItsSongAndTheSongFilesAreBesideTheScenes) {
    open(R"({"name": "Music", "components": [{"type": "MusicTrack", "song": "harbour"}]})");
    run(1);
    EXPECT_EQ(Music::current(), "harbour");
    std::string path = Music::pathOf("harbour");
    EXPECT_EQ(path, std::string(RAMPRIDER_SOURCE_DIR) + "/music/harbour.song");
    Music::play("");
    EXPECT_EQ(Music::current(), "");
}

TEST_F(Audio, VolumesDefaultAreStoredAndClamped) {
    EXPECT_FLOAT_EQ(AudioMix::musicVolume(), AudioMix::kDefaultMusicVolume);
    EXPECT_FLOAT_EQ(AudioMix::effectsVolume(), 1.0f) << "effects as loud as they always were";
    EXPECT_FALSE(PlayerPrefs::HasKey("MusicVolume")) << "looking writes nothing";
    struct Case {
        float set, stored;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        AudioMix::setMusicVolume(c.set);
        AudioMix::setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("MusicVolume", -1), c.stored);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("EffectsVolume", -1), c.stored);
    }
    // What the store holds is what the next run plays at; hand-edited junk is held in range.
    PlayerPrefs::SetFloat("MusicVolume", 0.4f);
    PlayerPrefs::SetFloat("EffectsVolume", 9.0f);
    AudioMix::loadSaved();
    EXPECT_FLOAT_EQ(AudioMix::musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(AudioMix::effectsVolume(), 1.0f);
}

TEST_F(Audio, SettingsPanelStepsTheVolumesAndShowsThem) {
    PlayerPrefs::SetFloat("MusicVolume", 0.73f);  // between steps, as an old build might leave it
    open(R"(
        {"name": "Panel", "active": false, "children": [
            {"name": "MusicBar", "components": [{"type": "ProgressBar", "minValue": 0, "maxValue": 100}]},
            {"name": "MusicValue", "components": [{"type": "Text"}]},
            {"name": "EffectsBar", "components": [{"type": "ProgressBar", "minValue": 0, "maxValue": 100}]},
            {"name": "EffectsValue", "components": [{"type": "Text"}]}]},
        {"name": "Holder", "components": [{"type": "AudioSource"}, {"type": "SoundSettings", "panel": "@Panel",
            "musicBar": "@Panel/MusicBar", "musicValue": "@Panel/MusicValue",
            "effectsBar": "@Panel/EffectsBar", "effectsValue": "@Panel/EffectsValue", "click": "click"}]}
    )");
    auto* s = engine.findObject("Holder")->GetComponent<SoundSettings>();
    auto* musicValue = engine.findObject("Panel/MusicValue")->GetComponent<Text>();
    auto* effectsValue = engine.findObject("Panel/EffectsValue")->GetComponent<Text>();
    auto* musicBar = engine.findObject("Panel/MusicBar")->GetComponent<ProgressBar>();
    EXPECT_EQ(musicValue->text, "73%");
    EXPECT_EQ(effectsValue->text, "100%");
    s->Open();
    EXPECT_TRUE(engine.findObject("Panel")->activeSelf());

    struct Press {
        void (SoundSettings::*press)();
        const char* music;
        const char* effects;
    } presses[] = {
        {&SoundSettings::MusicDown, "70%", "100%"},  // onto the step below, not 63%
        {&SoundSettings::MusicUp, "80%", "100%"},    {&SoundSettings::EffectsUp, "80%", "100%"},  // stays at the top
        {&SoundSettings::EffectsDown, "80%", "90%"},
    };
    for (const auto& p : presses) {
        (s->*p.press)();
        EXPECT_EQ(musicValue->text, p.music);
        EXPECT_EQ(effectsValue->text, p.effects);
    }
    EXPECT_FLOAT_EQ(musicBar->value(), 80.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("MusicVolume"), 0.8f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("EffectsVolume"), 0.9f);
    for (int i = 0; i < 12; ++i) s->MusicDown();
    EXPECT_EQ(musicValue->text, "0%");
    // A changed effects volume is heard at once: the click sounds at the new level.
    int clicks = played("click");
    s->EffectsDown();
    EXPECT_EQ(played("click"), clicks + 1);
    s->Close();
    EXPECT_FALSE(engine.findObject("Panel")->activeSelf());
}

// The same panel's graphics row: the presets in turn both ways, shown, in force at once and
// kept in the store for the next start.
TEST_F(Audio, SettingsPanelPicksTheGraphicsPreset) {
    graphics::loadSaved();
    open(R"(
        {"name": "Panel", "active": false, "children": [{"name": "GraphicsValue", "components": [{"type": "Text"}]}]},
        {"name": "Holder", "components": [{"type": "AudioSource"}, {"type": "SoundSettings", "panel": "@Panel",
            "graphicsValue": "@Panel/GraphicsValue", "click": "click"}]}
    )");
    auto* s = engine.findObject("Holder")->GetComponent<SoundSettings>();
    auto* value = engine.findObject("Panel/GraphicsValue")->GetComponent<Text>();
    EXPECT_EQ(value->text, "AUTO");
    struct Press {
        void (SoundSettings::*press)();
        const char* shown;
        graphics::Preset preset;
    } presses[] = {
        {&SoundSettings::GraphicsUp, "LOW", graphics::Preset::Low},
        {&SoundSettings::GraphicsUp, "MEDIUM", graphics::Preset::Medium},
        {&SoundSettings::GraphicsUp, "HIGH", graphics::Preset::High},
        {&SoundSettings::GraphicsUp, "AUTO", graphics::Preset::Auto},  // round again
        {&SoundSettings::GraphicsDown, "HIGH", graphics::Preset::High},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.shown);
        (s->*p.press)();
        EXPECT_EQ(value->text, p.shown);
        EXPECT_EQ(graphics::preset(), p.preset);
        EXPECT_EQ(PlayerPrefs::GetString(graphics::kPresetKey), graphics::presetName(p.preset));
    }
    EXPECT_FLOAT_EQ(graphics::current().renderScale, 1.0f);
}

}  // namespace
