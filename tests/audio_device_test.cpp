// The sound device end to end: SDL's disk driver writes the mixed output to a file, which
// shows whether a one-shot was heard and whether the listener volume muted it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "platform/audio.h"
#include "platform/audio_module.h"
#include "platform/engine.h"

namespace {

// The 16-bit samples the device wrote while `play` ran (and 400 ms after).
std::vector<int16_t> deviceOutput(const std::function<void(rp::AudioSource&)>& play, bool* opened) {
    // One file per test and process: ctest runs the cases of this binary side by side.
    std::string path = ::testing::TempDir() + "ramprider_disk_audio_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    {
        rp::Engine engine;
        auto audio = rp::makeAudioModule();
        *opened = audio->hasDevice();
        if (!*opened) return {};
        auto* src = engine.createObject("Speaker")->AddComponent<rp::AudioSource>();
        play(*src);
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

int peak(const std::vector<int16_t>& v, size_t from = 0) {
    int p = 0;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(static_cast<int>(v[i])));
    return p;
}

TEST(AudioDevice, OneShotsAreHeardUnlessTheListenerIsMuted) {
    struct Case {
        const char* what;
        float listener;
        bool heard;
    } cases[] = {{"full volume", 1.0f, true}, {"muted", 0.0f, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool opened = false;
        auto out = deviceOutput(
            [&](rp::AudioSource& src) {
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

TEST(AudioDevice, MutingSilencesALoopAlreadyPlaying) {
    bool opened = false;
    auto out = deviceOutput(
        [](rp::AudioSource& src) {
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
    // The last stretch of output comes well after the mute.
    EXPECT_EQ(peak(out, out.size() * 2 / 3), 0);
}

}  // namespace
