// The sounds the game makes without a sound device: the song format, the music synthesiser,
// the live engine, wind and skid, and the ride's one-shot clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "engine/audio.h"
#include "tests/audio_analysis.h"
#include "engine/audio/effect_clips.h"
#include "engine/audio/engine_synth.h"
#include "bike/impact_sound.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/noise_synth.h"
#include "engine/audio/song.h"

using namespace rp;
using namespace rp::audio;

namespace {

using audio_analysis::fundamental;

// The synthesisers and the pitch measurement must be given the same rate, or a measured frequency
// would come out scaled by the ratio of the two. At this rate half a second is 11025 samples.
constexpr int kRate = 22050;

// Root mean square over the half-open range from..to, with the default end meaning the whole
// vector. An empty range gives 0, so a "quieter than" check on a range past the end would pass
// without hearing anything. The sum is kept in double so that small squares are not lost in a long
// run.
float rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, v.size());
    if (from >= to) return 0.0f;
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
    return static_cast<float>(std::sqrt(s / static_cast<double>(to - from)));
}


// Sets the target once, renders a fifth of a second that is thrown away, then returns the next
// stretch from the same synth. Without the discarded part, a measurement would mix the starting
// pitch and loudness with the ones asked for.
std::vector<float> engineAt(const EngineProfile& p, float rpm, float load, float seconds) {
    EngineSynth e(p, kRate);
    e.setTarget(rpm, load);
    // 22050 / 5 = 4410 samples.
    std::vector<float> warm(static_cast<size_t>(kRate / 5));  // past the glide
    e.render(warm.data(), static_cast<int>(warm.size()));
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    e.render(out.data(), static_cast<int>(out.size()));
    return out;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error, so
// the caller has to notice from the contents.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// ---- the song format ------------------------------------------------------------------------

TEST(Song, PitchesByNameAndNumber) {
    // For refused words the midi column is a filler and is not compared. Accepted names follow
    // (octave + 1) * 12 + semitone: F#3 is 4 * 12 + 6 = 54, Bb2 is 3 * 12 + 10 = 46, and C-1 is 0.
    // C10 would be 132, over the top note 127.
    struct Case {
        const char* word;
        bool ok;
        float midi;
    } cases[] = {
        {"C4", true, 60},   {"A4", true, 69},  {"F#3", true, 54}, {"Bb2", true, 46}, {"C-1", true, 0},
        {"69", true, 69},   {"60.5", true, 60.5f}, {"H2", false, 0}, {"C", false, 0}, {"C10", false, 0},
        {"128", false, 0},  {"", false, 0},    {"C#x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // No row expects -1, so a parse that returns true without writing its result still fails
        // the comparison below.
        float m = -1;
        EXPECT_EQ(parsePitch(c.word, &m), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(m, c.midi);
        }
    }
}

TEST(Song, ReadsEveryStatementAndReportsBadLinesByNumber) {
    const char* text =
        "# a test song\n"
        "tempo 90\n"
        "length 8\n"
        "echo 0.5 0.4 0.2\n"
        "instrument lead square volume=0.3 cutoff=2000 pan=-0.5 # a comment after a statement\n"
        "instrument kit kick\n"
        "note 4 1 lead F#4 0.5\n"   // a sharp is a pitch, not the start of a comment
        "note 0 0.5 lead C4\n"
        "note 2 0.25 kit 60 0.9\n"
        "note 9 1 lead C4\n"        // past the loop: never heard, dropped
        "note 1 1 bass C2\n"        // line 11: unknown instrument
        "tempo fast\n"              // line 12
        "instrument pad wobble\n"   // line 13: unknown wave
        "instrument pad sine attack=x\n"  // line 14
        "chord 0 C4 E4\n";          // line 15
    std::vector<std::string> problems;
    Song s = parseSong(text, &problems);
    // Still 90: the refused "tempo fast" further down must not disturb the value already read.
    EXPECT_FLOAT_EQ(s.tempo, 90.0f);
    EXPECT_DOUBLE_EQ(s.lengthBeats, 8.0);
    EXPECT_FLOAT_EQ(s.echoBeats, 0.5f);
    // Both "pad" lines are refused, and a refused line must not leave a half-made instrument
    // behind.
    ASSERT_EQ(s.instruments.size(), 2u);
    EXPECT_EQ(s.instruments[0].wave, Wave::Square);
    EXPECT_FLOAT_EQ(s.instruments[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(s.instruments[0].pan, -0.5f);
    EXPECT_EQ(s.instruments[1].wave, Wave::Kick);
    // Five note lines are read and three remain. The one at beat 9 lies past the length of 8 and
    // is dropped without a problem being reported, while the one for "bass" is reported.
    ASSERT_EQ(s.notes.size(), 3u);
    // In order of their start, whatever order the file had.
    EXPECT_DOUBLE_EQ(s.notes[0].beat, 0.0);
    EXPECT_DOUBLE_EQ(s.notes[1].beat, 2.0);
    // Notes hold an index into the instruments in the order they were declared, so "kit" is 1.
    EXPECT_EQ(s.notes[1].instrument, 1);
    EXPECT_DOUBLE_EQ(s.notes[2].beat, 4.0);
    EXPECT_FLOAT_EQ(s.notes[2].pitch, 66.0f);
    EXPECT_FLOAT_EQ(s.notes[2].velocity, 0.5f);
    ASSERT_EQ(problems.size(), 5u);
    // A problem starts with its line number and a colon. The text before the first colon is
    // compared with 11 + i, which also fixes the order of the reports.
    for (size_t i = 0; i < problems.size(); ++i)
        EXPECT_EQ(problems[i].substr(0, problems[i].find(':')), std::to_string(11 + i)) << problems[i];
}

// Every song the game ships reads without a fault and gives each instrument something to play.
TEST(Song, TheGamesSongsReadCleanly) {
    const std::string dir = RAMPRIDER_SOURCE_DIR "/music";
    int songs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".song") continue;
        ++songs;
        SCOPED_TRACE(entry.path().string());
        std::vector<std::string> problems;
        Song s = parseSong(readFile(entry.path().string()), &problems);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_GE(s.lengthBeats, 32.0) << "a loop that short repeats too often";
        // Collects the instrument indexes that notes refer to. Any index missing from the set
        // belongs to an instrument that was declared but given no note.
        std::set<int> used;
        for (const auto& n : s.notes) used.insert(n.instrument);
        for (size_t i = 0; i < s.instruments.size(); ++i)
            EXPECT_TRUE(used.count(static_cast<int>(i))) << s.instruments[i].name << " never plays";
    }
    // Without this count a folder holding no songs would pass, as the loop would have checked
    // nothing.
    EXPECT_GE(songs, 4) << "the menu's song and one for each setting";
}

// ---- the music synthesiser ------------------------------------------------------------------

TEST(MusicSynth, NotesSoundAtTheirBeatAndTheSongLoops) {
    // 120 beats a minute: half a second a beat; one short note on beat 1 of a 2-beat loop.
    auto song = std::make_shared<Song>(parseSong(
        "tempo 120\nlength 2\n"
        "instrument beep square volume=0.5 attack=0.001 decay=0.05 sustain=0.5 release=0.01\n"
        "note 1 0.25 beep A4\n"));
    MusicSynth m(song, kRate);
    // Left and right samples alternate, so two seconds take 22050 * 2 * 2 = 88200 floats, while
    // render is given 44100, the count of stereo pairs.
    std::vector<float> stereo(static_cast<size_t>(kRate) * 2 * 2, 0.0f);  // 2 s: one loop and one more
    m.render(stereo.data(), kRate * 2);
    std::vector<float> left;
    for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    const size_t beat = kRate / 2;
    // Stops 50 samples short of the beat, a little over 2 ms, so that a start rounded to a nearby
    // sample does not count as early sound.
    EXPECT_LT(rms(left, 0, beat - 50), 1e-4f) << "sound before the note's beat";
    EXPECT_GT(rms(left, beat, beat + beat / 4), 0.05f) << "the note did not sound on its beat";
    // The note ends at beat 1.25 and its release lasts 0.01 s, about 220 samples. Listening from
    // beat 1.5 leaves it ample time to die away.
    EXPECT_LT(rms(left, beat + beat / 2, 2 * beat - 50), 1e-3f) << "the note rang on past its end";
    // Beat 1 of the second time round is beat 3 of the whole, sample 33075.
    EXPECT_GT(rms(left, 3 * beat, 3 * beat + beat / 4), 0.05f) << "the loop did not come round";
    // The count runs on across the loop: 2 s at two beats a second is 4, not a position wrapped
    // back into the 2-beat song.
    EXPECT_NEAR(m.beatsPlayed(), 4.0, 1e-3);
    EXPECT_NEAR(fundamental(std::vector<float>(left.begin() + static_cast<long>(beat), left.begin() + static_cast<long>(beat + beat / 4)),
                            200, 2000, kRate),
                440.0f, 15.0f);
}

// ---- live sounds ----------------------------------------------------------------------------

TEST(EngineSynth, PitchFollowsTheRevsForEveryBuild) {
    struct Case {
        const char* what;
        EngineProfile p;
    } cases[] = {{"a single", {1, 1400, 9500, 0.6f}}, {"a twin", {2, 1200, 10000, 0.5f}},
                 {"a four", {4, 1500, 13000, 0.7f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float last = 0.0f;
        // The three speeds must rise for the comparison with the last pitch to mean anything. For
        // the single they are 2800, 4900 and 8550.
        for (float rpm : {c.p.idleRpm * 2.0f, c.p.idleRpm * 3.5f, c.p.redlineRpm * 0.9f}) {
            float expected = EngineSynth::firingRate(c.p, rpm);
            // The search runs from 0.6 to 1.6 times the expected rate, which shuts out the octaves
            // at 0.5 and 2, where a harmonic could be mistaken for the note.
            float heard = fundamental(engineAt(c.p, rpm, 0.7f, 0.3f), expected * 0.6f, expected * 1.6f, kRate);
            EXPECT_NEAR(heard, expected, expected * 0.08f) << rpm << " rpm";
            EXPECT_GT(heard, last) << rpm << " rpm: no higher than fewer revs";
            last = heard;
        }
    }
}

TEST(EngineSynth, OpenThrottleIsLouderAndTheOutputStaysInRange) {
    EngineProfile p{1, 1400, 9500, 0.6f};
    auto idle = engineAt(p, 4000, 0.0f, 0.3f);
    auto full = engineAt(p, 4000, 1.0f, 0.3f);
    EXPECT_GT(rms(full), rms(idle) * 1.2f);
    // ASSERT stops at the first sample out of range instead of logging thousands of them.
    for (const auto* v : {&idle, &full})
        for (float s : *v) ASSERT_LE(std::abs(s), 1.0f);
    // Targets that are no number leave the engine where it was.
    EngineSynth e(p, kRate);
    e.setTarget(NAN, INFINITY);
    std::vector<float> out(2048);
    e.render(out.data(), 2048);
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(NoiseSynth, SilentAtRestLouderAndBrighterWithMore) {
    for (auto kind : {NoiseSynth::Kind::Wind, NoiseSynth::Kind::Skid}) {
        SCOPED_TRACE(kind == NoiseSynth::Kind::Wind ? "wind" : "skid");
        // A fresh synth for each amount, so no level carries over from the last one. Of the 11025
        // samples rendered, the first 5512 are dropped.
        auto at = [&](float amount) {
            NoiseSynth n(kind, kRate);
            n.setAmount(amount);
            std::vector<float> out(static_cast<size_t>(kRate / 2));
            n.render(out.data(), static_cast<int>(out.size()));
            return std::vector<float>(out.begin() + kRate / 4, out.end());  // past the glide
        };
        EXPECT_LT(rms(at(0.0f)), 1e-6f);
        EXPECT_GT(rms(at(1.0f)), rms(at(0.3f)) * 1.5f);
    }
    // The wind's rush rises in pitch as it blows harder: more zero crossings.
    auto crossings = [](float amount) {
        NoiseSynth n(NoiseSynth::Kind::Wind, kRate);
        n.setAmount(amount);
        std::vector<float> out(static_cast<size_t>(kRate));
        n.render(out.data(), kRate);
        int c = 0;
        // Adds one whenever two neighbouring samples differ in sign, counting zero as positive. It
        // starts one past the quarter second because it looks back at the sample before.
        for (size_t i = kRate / 4 + 1; i < out.size(); ++i) c += (out[i - 1] < 0.0f) != (out[i] < 0.0f);
        return c;
    };
    EXPECT_GT(crossings(1.0f), crossings(0.2f) * 1.5);
}

// ---- one-shot clips -------------------------------------------------------------------------

TEST(EffectClips, EveryClipSoundsAndEndsInSilence) {
    for (const auto& name : effectClipNames()) {
        SCOPED_TRACE(name);
        auto clip = synthesizeClip(name, kRate);
        // More than 1102 samples, a twentieth of a second. It has to be an ASSERT, since back()
        // below needs a clip that is not empty.
        ASSERT_GT(clip.size(), static_cast<size_t>(kRate / 20));
        EXPECT_LT(clip.size(), static_cast<size_t>(kRate * 3)) << "a one-shot that long hogs a channel";
        float peak = 0.0f;
        for (float s : clip) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_LT(std::abs(clip.back()), 1e-3f) << "clicks at its end";
        // The begin and end come from separate calls, so knownClips and effectClipNames must hand
        // back the same container each time, not a fresh copy.
        EXPECT_NE(std::find(knownClips().begin(), knownClips().end(), name), knownClips().end())
            << "not made by the sound device at start-up";
    }
    // What scene files name as materials all have a clip of their own; others have none.
    for (const char* m : {"wood", "cardboard", "metal", "glass", "rubber", "stone", "egg", "plastic"}) {
        SCOPED_TRACE(m);
        std::string clip = ImpactSound::clipFor(m);
        EXPECT_NE(std::find(effectClipNames().begin(), effectClipNames().end(), clip), effectClipNames().end()) << clip;
    }
    // An unknown material gives an empty name, and the match is sensitive to case.
    EXPECT_EQ(ImpactSound::clipFor("jelly"), "");
    EXPECT_EQ(ImpactSound::clipFor("Wood"), "");
}
