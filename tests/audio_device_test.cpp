// The sound device end to end: SDL's disk driver writes the mixed output to a file, which
// shows whether a one-shot was heard and whether the listener volume muted it, that a bike's
// engine sounds higher as it goes faster, and that the music plays at the player's volume.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/input.h"
#include "tests/audio_analysis.h"
#include "bike/bike_sound.h"
#include "backends/audio/audio_module.h"
#include "engine/engine.h"
#include "bike/bike_controller.h"
#include "tests/engine_fixture.h"

namespace {

using audio_analysis::fundamental;

// The 16-bit samples the device wrote while `play` ran (and 400 ms after), both channels
// interleaved.
std::vector<int16_t> deviceOutput(const std::function<void(rp::Engine&, rp::AudioSource&)>& play, bool* opened,
                                  rp::EngineConfig config = {}) {
    // One file per test and process: ctest runs the cases of this binary side by side.
    std::string path = ::testing::TempDir() + "ramprider_disk_audio_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    {
        rp::Engine engine(config);
        auto audio = rp::makeAudioModule();
        *opened = audio->hasDevice();
        if (!*opened) return {};
        auto* src = engine.createObject("Speaker")->AddComponent<rp::AudioSource>();
        play(engine, *src);
        // The disk driver mixes in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    std::remove(path.c_str());
    return out;
}

constexpr int kDeviceRate = 44100;

// Frames of game at about 60 a second for `seconds` of real time: the device plays on
// meanwhile.
void runFor(rp::Engine& engine, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        engine.runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// The left channel, every fourth sample (11 kHz is plenty for an engine's note), in [-1, 1].
std::vector<float> leftQuarter(const std::vector<int16_t>& v, size_t from, size_t to) {
    std::vector<float> out;
    for (size_t i = from * 2; i < std::min(to * 2, v.size()); i += 8) out.push_back(static_cast<float>(v[i]) / 32768.0f);
    return out;
}

// Stretches of sound between silences, as [first, last) frame ranges.
std::vector<std::pair<size_t, size_t>> soundingStretches(const std::vector<int16_t>& v) {
    const size_t window = kDeviceRate / 100, frames = v.size() / 2;
    std::vector<std::pair<size_t, size_t>> out;
    bool on = false;
    for (size_t w = 0; w + window <= frames; w += window) {
        int p = 0;
        for (size_t i = w; i < w + window; ++i) p = std::max(p, std::abs(static_cast<int>(v[i * 2])));
        bool loud = p > 300;
        if (loud && !on) out.push_back({w, w});
        if (loud) out.back().second = w + window;
        on = loud;
    }
    return out;
}


double rmsOf(const std::vector<int16_t>& v, size_t fromFrame, size_t toFrame) {
    double s = 0;
    size_t n = 0;
    for (size_t i = fromFrame * 2; i < std::min(toFrame * 2, v.size()); ++i, ++n) s += static_cast<double>(v[i]) * v[i];
    return n ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

int peak(const std::vector<int16_t>& v, size_t from = 0) {
    int p = 0;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(static_cast<int>(v[i])));
    return p;
}

using AudioDevice = EngineFixture;

TEST_F(AudioDevice, OneShotsAreHeardUnlessTheListenerIsMuted) {
    struct Case {
        const char* what;
        float listener;
        bool heard;
    } cases[] = {{"full volume", 1.0f, true}, {"muted", 0.0f, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool opened = false;
        auto out = deviceOutput(
            [&](rp::Engine&, rp::AudioSource& src) {
                rp::AudioListener::setVolume(c.listener);
                src.PlayOneShot({"score"});
            },
            &opened);
        rp::AudioListener::setVolume(1.0f);
        if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not available";
        if (c.heard) {
            EXPECT_GT(peak(out), 3000);
        } else {
            EXPECT_EQ(peak(out), 0);
        }
    }
}

TEST_F(AudioDevice, MutingSilencesALoopAlreadyPlaying) {
    bool opened = false;
    auto out = deviceOutput(
        [](rp::Engine&, rp::AudioSource& src) {
            src.clip = {"engine"};
            src.loop = true;
            src.Play();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            rp::AudioListener::setVolume(0.0f);  // the pause mutes everything, loops included
        },
        &opened);
    rp::AudioListener::setVolume(1.0f);
    if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not available";
    EXPECT_GT(peak(out), 3000) << "the loop played before the mute";
    // Sound, then silence to the end: the recording's length, not the clock, tells where the
    // mute fell, since the disk driver's pace drifts on a busy machine.
    auto stretches = soundingStretches(out);
    ASSERT_EQ(stretches.size(), 1u) << "the loop came back after the mute";
    EXPECT_GE(out.size() / 2 - stretches[0].second, static_cast<size_t>(kDeviceRate / 20)) << "no silence after the mute";
    EXPECT_EQ(peak(out, stretches[0].second * 2), 0);
}

// A bike's engine through the real mixer: ridden slowly, then (after a pause that marks
// the change in the recording) fast; the note heard is the firing rate of the revs the bike's
// sound asked for, and the fast one is clearly higher.
TEST_F(AudioDevice, EngineSoundsHigherAtSpeed) {
    bool opened = false;
    float rpm[2] = {0.0f, 0.0f};
    rp::audio::EngineProfile profile;
    auto out = deviceOutput(
        [&](rp::Engine& engine, rp::AudioSource&) {
            rp::GameObject* bike = engine.createObject("Bike");
            auto* controller = bike->AddComponent<rp::BikeController>();
            auto* sound = bike->AddComponent<rp::BikeSound>();
            profile = {sound->cylinders, sound->idleRpm, sound->redlineRpm, sound->tone};
            controller->grounded = true;
            const float speeds[2] = {15.0f, 70.0f};
            for (int k = 0; k < 2; ++k) {
                controller->speed = speeds[k];
                bike->SetActive(true);
                runFor(engine, 0.7);
                rpm[k] = sound->rpm;
                bike->SetActive(false);  // silent between the two
                runFor(engine, 0.3);
            }
        },
        &opened);
    if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not available";
    auto stretches = soundingStretches(out);
    ASSERT_EQ(stretches.size(), 2u) << "two rides with a silence between";
    float heard[2];
    for (int k = 0; k < 2; ++k) {
        auto [from, to] = stretches[static_cast<size_t>(k)];
        ASSERT_GT(to - from, static_cast<size_t>(kDeviceRate / 2));
        // The last 0.3 s of each ride: the revs have settled by then.
        float expected = rp::audio::EngineSynth::firingRate(profile, rpm[k]);
        heard[k] = fundamental(leftQuarter(out, to - kDeviceRate * 3 / 10, to), expected * 0.6f, expected * 1.6f,
                               kDeviceRate / 4.0f);
        EXPECT_NEAR(heard[k], expected, expected * 0.12f) << "ride " << k << " at " << rpm[k] << " rpm";
    }
    EXPECT_GT(heard[1], heard[0] * 1.5f);
}

// A song through the real mixer: heard once it has faded in, softer under a pause, gone at a
// music volume of 0. The song is one steady chord, so its level is the volume's alone; the
// parts are told apart in the recording by silences between them (music volume 0), since the
// disk driver's pace drifts from the clock on a busy machine.
TEST_F(AudioDevice, MusicPlaysAtThePlayersVolume) {
    namespace fs = std::filesystem;
    fs::path data = fs::path(::testing::TempDir()) / ("ramprider_music_" + std::to_string(getpid()));
    fs::create_directories(data / "scenes");
    fs::create_directories(data / "music");
    std::ofstream(data / "music" / "steady.song")
        << "tempo 120\nlength 4\ninstrument organ sine volume=0.4 attack=0.01 sustain=1 release=0.01\n"
           "note 0 4 organ A3\nnote 0 4 organ E4\n";
    rp::EngineConfig config;
    config.sceneDir = (data / "scenes").string();
    bool opened = false;
    auto wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    auto out = deviceOutput(
        [&](rp::Engine&, rp::AudioSource&) {
            rp::AudioMix::setMusicVolume(0.7f);
            rp::Music::play("steady");
            wait(1800);  // past the fade-in
            rp::AudioMix::setMusicVolume(0.0f);
            wait(400);
            rp::AudioListener::setVolume(0.0f);  // the pause
            rp::AudioMix::setMusicVolume(0.7f);
            wait(900);
            rp::AudioMix::setMusicVolume(0.0f);
        },
        &opened, config);
    rp::AudioListener::setVolume(1.0f);
    rp::Music::play("");
    fs::remove_all(data);
    if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not available";
    auto stretches = soundingStretches(out);
    ASSERT_EQ(stretches.size(), 2u) << "playing, then paused, each followed by silence at volume 0";
    auto [a0, a1] = stretches[0];
    auto [b0, b1] = stretches[1];
    double playing = rmsOf(out, a1 - (a1 - a0) / 4, a1);  // the end, long after the fade-in
    double paused = rmsOf(out, b0 + (b1 - b0) / 4, b1 - (b1 - b0) / 4);
    EXPECT_GT(playing, 1500.0) << "no music once faded in";
    EXPECT_NEAR(paused / playing, 0.35, 0.08) << "the pause plays the music at about a third";
    EXPECT_LT(rmsOf(out, b1 + kDeviceRate / 20, out.size() / 2), 30.0) << "music at volume 0";
}

// The loudest a ride gets: the engine at full throttle and top speed, the wind, a level's song
// at the default music volume and a crash and a smash every tenth of a second, all at once.
// Nothing reaches the 16-bit ceiling (a clipped sample is a crackle), and the mix is still
// loud: the headroom is made up again, only the peaks are held down.
TEST_F(AudioDevice, FullThrottleWithMusicAndEffectsNeverClips) {
    rp::EngineConfig config;
    config.sceneDir = RAMPRIDER_SCENES_DIR;
    bool opened = false;
    auto out = deviceOutput(
        [&](rp::Engine& engine, rp::AudioSource& speaker) {
            rp::Music::play("works");
            rp::GameObject* bike = engine.createObject("Bike");
            auto* controller = bike->AddComponent<rp::BikeController>();
            auto* sound = bike->AddComponent<rp::BikeSound>();
            (void)sound;
            controller->grounded = true;
            controller->speed = controller->topSpeed;
            rp::Input::setScriptDrive(rp::Input::DriveInput{1.0f, 0.0f});
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
            int frame = 0;
            while (std::chrono::steady_clock::now() < end) {
                engine.runFrame();
                if (++frame % 6 == 0) {
                    speaker.PlayOneShot(rp::AudioClipRef("crash"));
                    speaker.PlayOneShot(rp::AudioClipRef("score"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
            rp::Input::setScriptDrive(std::nullopt);
        },
        &opened, config);
    rp::Music::play("");
    if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not available";
    ASSERT_GT(out.size(), static_cast<size_t>(kDeviceRate * 2 * 2));
    size_t clipped = 0;
    for (int16_t v : out) clipped += (v >= 32767 || v <= -32767) ? 1 : 0;
    EXPECT_EQ(clipped, 0u) << "samples at the ceiling, of " << out.size();
    EXPECT_GT(rmsOf(out, kDeviceRate / 2, out.size() / 2 - kDeviceRate / 2), 3000.0) << "still as loud as a ride is";
}

}  // namespace
