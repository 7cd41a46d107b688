/*
 * Holds the sound state and makes the clip samples, and lets callers run unchanged with no backend
 * set. Volume setters change the values kept here and go through applyVolumes, which sends the
 * combined gains on; setAudioBackend gives a new backend the volumes and the suspended state.
 * One-shots pass through playClip, which records a request before deciding whether to sound it,
 * while AudioSource::Play and SynthSound hold a voice handle until they stop it. The synthesis at
 * the end uses none of this state.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "engine/audio/effect_clips.h"
#include "engine/prefs.h"

namespace rp {
namespace {
AudioBackend* gAudio = nullptr;
float gListenerVolume = 1.0f;
float gMusicVolume = AudioMix::kDefaultMusicVolume;
float gEffectsVolume = AudioMix::kDefaultEffectsVolume;
bool gSuspended = false;
std::string gSong;
std::vector<PlayedSound>& played() {
    static std::vector<PlayedSound> v;
    return v;
}

// clamp would let a NaN through, so it becomes 0 first; 1.4 becomes 1 and -0.2 becomes 0.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Music under a pause (listener volume 0) plays on at this share.
constexpr float kPausedMusic = 0.35f;

void applyVolumes() {
    if (!gAudio) return;
    gAudio->setListenerVolume(gListenerVolume * gEffectsVolume);
    gAudio->setMusicGain(gMusicVolume * (gListenerVolume > 0.0f ? 1.0f : kPausedMusic));
}
}  // namespace

void setAudioBackend(AudioBackend* b) {
    gAudio = b;
    applyVolumes();
    if (gAudio && gSuspended) gAudio->setSuspended(true);
}
AudioBackend* audioBackend() { return gAudio; }

namespace AudioListener {
float volume() { return gListenerVolume; }
void setVolume(float v) {
    gListenerVolume = unit(v);
    applyVolumes();
}
}  // namespace AudioListener

namespace AudioMix {
float musicVolume() { return gMusicVolume; }
float effectsVolume() { return gEffectsVolume; }
void setMusicVolume(float v) {
    gMusicVolume = unit(v);
    PlayerPrefs::SetFloat(kMusicVolumeKey, gMusicVolume);
    applyVolumes();
}
void setEffectsVolume(float v) {
    gEffectsVolume = unit(v);
    PlayerPrefs::SetFloat(kEffectsVolumeKey, gEffectsVolume);
    applyVolumes();
}
void loadSaved() {
    // Clamped on reading as well, so an out-of-range stored number does not reach the mix; nothing
    // is written back.
    gMusicVolume = unit(PlayerPrefs::GetFloat(kMusicVolumeKey, kDefaultMusicVolume));
    gEffectsVolume = unit(PlayerPrefs::GetFloat(kEffectsVolumeKey, kDefaultEffectsVolume));
    applyVolumes();
}
void setSuspended(bool on) {
    // Remembered even with no backend, so that setAudioBackend can pass it on later.
    gSuspended = on;
    if (gAudio) gAudio->setSuspended(on);
}
}  // namespace AudioMix

namespace Music {
void play(const std::string& song) {
    if (song == gSong) return;
    gSong = song;
    if (gAudio) gAudio->playMusic(song.empty() ? std::string() : pathOf(song));
}
const std::string& current() { return gSong; }
std::string pathOf(const std::string& song) {
    Engine* e = Engine::tryCurrent();
    std::filesystem::path scenes = e ? std::filesystem::path(e->sceneDir()) : std::filesystem::path();
    // A trailing slash means there is no file name, and parent_path then strips just the slash.
    // data/scenes/ becomes data/scenes, whose parent gives data/music/NAME.song; without this step
    // the result would lie under data/scenes/music.
    if (!scenes.has_filename()) scenes = scenes.parent_path();  // "…/scenes/"
    return (scenes.parent_path() / "music" / (song + ".song")).string();
}
}  // namespace Music

void SynthSound::start(const SynthSpec& spec) {
    // Ends an earlier voice before its handle is overwritten; a lost handle could no longer be
    // stopped.
    stop();
    playing_ = true;
    pitch_ = amount_ = volume_ = 0.0f;
    if (gAudio) voice_ = gAudio->startSynth(spec);
}

void SynthSound::steer(float pitch, float amount, float volume) {
    if (!playing_) return;
    // Pitch stays unclamped because for an engine it is revs a minute, not a share from 0 to 1.
    pitch_ = pitch;
    amount_ = unit(amount);
    volume_ = unit(volume);
    if (gAudio && voice_) gAudio->steerSynth(voice_, pitch_, amount_, volume_);
}

// Clearing the handle makes a repeated call harmless, such as the destructor's after an explicit
// stop.
void SynthSound::stop() {
    if (gAudio && voice_) gAudio->stop(voice_);
    voice_ = 0;
    playing_ = false;
}

void playClip(const std::string& clip, float volume) {
    float own = unit(volume);
    // The product serves the record and the mute test, while the backend gets the source's own
    // volume: it already has the listener volume from applyVolumes and would apply it twice.
    // Volume 0.8 under a listener at 0.5 is recorded as 0.4 and played with 0.8.
    float v = own * gListenerVolume;
    played().push_back({clip, v});
    if (gAudio && v > 0.0f && !clip.empty()) gAudio->play(clip, own);
}

const std::vector<PlayedSound>& playedSounds() { return played(); }
void clearPlayedSounds() { played().clear(); }

void AudioSource::Reflect(ClassBuilder<AudioSource>& c) {
    c.field("volume", &AudioSource::volume)
        .field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .state("playCount", &AudioSource::playCount)
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop);
}
RP_COMPONENT(AudioSource)

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    // Counts requests, so a muted listener or an absent backend does not change the number.
    ++playCount;
    lastClip = clip.name;
    // A muted listener starts nothing: the pause click must not sound when unmuted later.
    playClip(clip.name, volume * volumeScale);
}

void AudioSource::Play() {
    // Comes before the empty check, so Play on a source whose clip was cleared still silences the
    // old voice.
    Stop();
    if (clip.empty()) return;
    playing_ = true;
    if (gAudio) voice_ = gAudio->start(clip.name, std::clamp(volume, 0.0f, 1.0f), loop);
}

void AudioSource::Stop() {
    if (gAudio && voice_) gAudio->stop(voice_);
    voice_ = 0;
    playing_ = false;
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}
// Both hooks stop the voice, since a looping clip would otherwise outlast its source.
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

// ---- synthesised clips ----------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;

// Repeatable noise: the same clip every run.
struct Noise {
    uint32_t s = 0x1234567u;
    float next() {
        // Relies on unsigned arithmetic wrapping at 32 bits.
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits run from 0 to 16777215; dividing by 2^23 and taking away 1 maps them
        // to -1 up to just under 1.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

std::vector<float> tone(int rate, float seconds, float freqFrom, float freqTo, float decay, float attack = 0.004f) {
    int n = std::max(1, static_cast<int>(seconds * static_cast<float>(rate)));
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float f = freqFrom + (freqTo - freqFrom) * (t / seconds);
        // Phase is summed sample by sample because the frequency changes: multiplying the current
        // frequency by the time would bend the sweep away from the asked pitches.
        phase += 2.0f * kPi * f / static_cast<float>(rate);
        // The linear rise from 0 avoids a click at the start, and the exponential sets the length:
        // a decay of 30 leaves about 5 percent after 0.1 seconds.
        float env = std::min(1.0f, t / attack) * std::exp(-t * decay);
        out[static_cast<size_t>(i)] = std::sin(phase) * env;
    }
    return out;
}

void mixInto(std::vector<float>& dst, const std::vector<float>& src, size_t at, float gain) {
    // Grows the target with silence first, so a part may start beyond its present end. Sums can
    // pass 1 until normalise runs.
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

// Ends at silence so that a clip cut off by its end does not click.
void fadeTail(std::vector<float>& v, int rate) {
    // Five milliseconds, or the whole clip if shorter: 220 samples at a rate of 44100. The last
    // sample is multiplied by 0.
    size_t n = std::min(v.size(), static_cast<size_t>(rate / 200));
    for (size_t i = 0; i < n; ++i) v[v.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

void normalise(std::vector<float>& v, float peak) {
    float m = 0.0f;
    for (float s : v) m = std::max(m, std::fabs(s));
    // A silent clip is left alone, which avoids dividing by zero.
    if (m > 0.0f)
        for (float& s : v) s *= peak / m;
}

}  // namespace

const std::vector<std::string>& knownClips() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"click", "browse", "score", "levelComplete", "crash", "engine"};
        for (const auto& e : audio::effectClipNames()) n.push_back(e);
        return n;
    }();
    return names;
}

bool isLoopClip(const std::string& name) { return name == "engine"; }

std::vector<float> synthesizeClip(const std::string& name, int rate) {
    if (rate <= 0) return {};
    // Effect clips are asked first, so a name found there wins over the branches below; an empty
    // answer falls through to them.
    if (auto effect = audio::synthesizeEffectClip(name, rate); !effect.empty()) return effect;
    std::vector<float> out;
    auto at = [rate](float seconds) { return static_cast<size_t>(seconds * static_cast<float>(rate)); };
    if (name == "click") {
        // A short woody tick: a high partial over a lower knock.
        out = tone(rate, 0.045f, 2200.0f, 1600.0f, 120.0f, 0.0005f);
        mixInto(out, tone(rate, 0.045f, 520.0f, 380.0f, 90.0f, 0.0005f), 0, 0.7f);
        normalise(out, 0.8f);
    } else if (name == "browse") {
        out = tone(rate, 0.09f, 620.0f, 980.0f, 30.0f);
        normalise(out, 0.6f);
    } else if (name == "score") {
        mixInto(out, tone(rate, 0.18f, 1046.5f, 1046.5f, 14.0f), 0, 1.0f);
        mixInto(out, tone(rate, 0.3f, 1568.0f, 1568.0f, 10.0f), at(0.07f), 0.9f);
        normalise(out, 0.7f);
    } else if (name == "levelComplete") {
        const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
        for (int i = 0; i < 4; ++i) {
            // Notes start 0.12 seconds apart but last 0.25, so they overlap; the last starts at
            // 0.36 and rings for 0.7, making 1.06 seconds.
            float len = i == 3 ? 0.7f : 0.25f;
            auto n = tone(rate, len, notes[i], notes[i], i == 3 ? 4.0f : 9.0f);
            mixInto(out, n, at(0.12f * static_cast<float>(i)), 1.0f);
            mixInto(out, tone(rate, len, notes[i] * 2.0f, notes[i] * 2.0f, 12.0f), at(0.12f * static_cast<float>(i)), 0.25f);
        }
        normalise(out, 0.7f);
    } else if (name == "crash") {
        // Filtered noise with a falling thump under it.
        Noise noise;
        size_t n = at(0.7f);
        out.resize(n);
        float lp = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate);
            // The share of each step let through falls from 0.55 towards 0.05, so the noise grows
            // duller as it fades.
            float cutoff = 0.5f * std::exp(-t * 3.0f) + 0.05f;
            lp += cutoff * (noise.next() - lp);
            out[i] = lp * std::exp(-t * 5.0f);
        }
        mixInto(out, tone(rate, 0.35f, 120.0f, 45.0f, 9.0f, 0.001f), 0, 0.9f);
        normalise(out, 0.85f);
    } else if (name == "engine") {
        // One second of a low rumble with a whole number of cycles of every partial, so the
        // loop joins without a seam.
        size_t n = static_cast<size_t>(rate);
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate);
            float s = 0.0f;
            const float partials[][2] = {{55.0f, 1.0f}, {110.0f, 0.6f}, {165.0f, 0.35f}, {220.0f, 0.2f}, {330.0f, 0.1f}};
            for (auto& p : partials) s += p[1] * std::sin(2.0f * kPi * p[0] * t);
            // The firing pulse of a single cylinder, 25 times a second.
            float pulse = 0.75f + 0.25f * std::sin(2.0f * kPi * 25.0f * t);
            // The pulse swings between 0.5 and 1 and fits 25 whole cycles into the clip, so it
            // does not break the loop's join.
            out[i] = s * pulse;
        }
        normalise(out, 0.5f);
        return out;  // no fade: it loops
    } else {
        out = tone(rate, 0.08f, 660.0f, 660.0f, 25.0f);
        normalise(out, 0.6f);
    }
    // Follows normalise because it only lowers samples, so the chosen peak is not exceeded.
    fadeTail(out, rate);
    return out;
}

}  // namespace rp
