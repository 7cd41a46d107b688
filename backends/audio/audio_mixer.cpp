#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/audio.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/noise_synth.h"
#include "backends/audio/audio_module.h"
#include "engine/log.h"

namespace rp {
namespace {

constexpr int kRate = 44100;

// A 16-bit mono WAV in memory: SDL_mixer converts it to whatever the device runs at.
std::vector<uint8_t> toWav(const std::vector<float>& samples, int rate) {
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> w(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) w[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        w[at] = static_cast<uint8_t>(v);
        w[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(&w[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, static_cast<uint32_t>(rate));
    put32(28, static_cast<uint32_t>(rate * 2));
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&w[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i) {
        float s = std::clamp(samples[i], -1.0f, 1.0f);
        put16(44 + i * 2, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
    }
    return w;
}

// A live sound on a mixer channel: the channel plays a silent loop and an effect on it
// writes the synthesiser's output over that silence, so the channel's volume, the master
// volume and pausing apply as to any clip. The game thread steers it through atomics.
struct SynthVoice {
    SynthSpec::Kind kind;
    std::unique_ptr<audio::EngineSynth> engine;
    std::unique_ptr<audio::NoiseSynth> noise;
    std::atomic<float> pitch{0.0f}, amount{0.0f};
    std::vector<float> scratch;
    int deviceChannels = 2;  // samples a frame in the device's stream
};

// The song playing and the one fading out, mixed on the device's thread.
struct MusicDeck {
    std::mutex lock;
    std::unique_ptr<audio::MusicSynth> now, before;
    float nowFade = 0.0f, beforeFade = 0.0f;  // 0 to 1
    float fadeStep = 0.0f;                    // per frame
    std::atomic<float> gain{0.0f};
    std::atomic<bool> suspended{false};
    std::vector<float> scratch;
    int rate = kRate;
    int channels = 2;
};

// Every source goes into SDL_mixer's sum at half its level, which adds the channels with a hard
// clamp: the engine at full throttle, the music and a burst of crashes together stay within
// 16 bits there. The limiter after the sum gives the level back and holds the peaks below
// full scale.
constexpr float kHeadroom = 0.5f;

// A peak limiter on the mixed output: the makeup gain, and wherever that would go past the
// ceiling, a gain reduction that comes at once and lets go over a tenth of a second.
struct Limiter {
    static constexpr float kCeiling = 0.93f;  // of full scale
    float gain = 1.0f;                         // the reduction now, 1 for none
    float release = 0.0f;                      // per frame, set from the rate
    int channels = 2;
};

void limiterEffect(void* udata, Uint8* stream, int len) {
    auto& l = *static_cast<Limiter*>(udata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int channels = std::max(l.channels, 1);
    const int frames = len / 2 / channels;
    const float makeup = 1.0f / kHeadroom;
    for (int f = 0; f < frames; ++f) {
        int16_t* frame = out + static_cast<ptrdiff_t>(f) * channels;
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch) peak = std::max(peak, std::abs(frame[ch] / 32768.0f) * makeup);
        float want = peak > Limiter::kCeiling ? Limiter::kCeiling / peak : 1.0f;
        l.gain = want < l.gain ? want : std::min(1.0f, l.gain + (1.0f - l.gain) * l.release);
        float g = makeup * std::min(l.gain, want);
        for (int ch = 0; ch < channels; ++ch)
            frame[ch] = static_cast<int16_t>(std::lround(std::clamp(frame[ch] * g, -32767.0f * Limiter::kCeiling,
                                                                    32767.0f * Limiter::kCeiling)));
    }
}

void musicHook(void* udata, Uint8* stream, int len) {
    auto& deck = *static_cast<MusicDeck*>(udata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = len / 2;
    const int frames = samples / std::max(deck.channels, 1);
    std::memset(stream, 0, static_cast<size_t>(len));
    if (deck.suspended.load() || frames <= 0) return;
    std::lock_guard<std::mutex> hold(deck.lock);
    if (!deck.now && !deck.before) return;
    deck.scratch.assign(static_cast<size_t>(frames) * 2, 0.0f);
    // Fades move per block: the blocks are a few milliseconds long, which is smooth enough.
    float fadeBlock = deck.fadeStep * static_cast<float>(frames);
    if (deck.now) {
        deck.nowFade = std::min(1.0f, deck.nowFade + fadeBlock);
        deck.now->render(deck.scratch.data(), frames, deck.nowFade);
    }
    if (deck.before) {
        deck.beforeFade = std::max(0.0f, deck.beforeFade - fadeBlock);
        deck.before->render(deck.scratch.data(), frames, deck.beforeFade);
        if (deck.beforeFade <= 0.0f) deck.before.reset();
    }
    const float g = deck.gain.load() * kHeadroom;
    for (int f = 0; f < frames; ++f)
        for (int ch = 0; ch < deck.channels; ++ch) {
            float v = deck.scratch[static_cast<size_t>(f) * 2 + static_cast<size_t>(ch % 2)] * g;
            out[f * deck.channels + ch] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        }
}

void synthEffect(int, void* stream, int len, void* udata) {
    auto& v = *static_cast<SynthVoice*>(udata);
    const int channels = v.deviceChannels;
    auto* out = static_cast<int16_t*>(stream);
    const int frames = len / 2 / channels;
    if (frames <= 0) return;
    if (v.scratch.size() < static_cast<size_t>(frames)) v.scratch.resize(static_cast<size_t>(frames));
    if (v.engine) {
        v.engine->setTarget(v.pitch.load(), v.amount.load());
        v.engine->render(v.scratch.data(), frames);
    } else {
        v.noise->setAmount(v.amount.load());
        v.noise->render(v.scratch.data(), frames);
    }
    for (int f = 0; f < frames; ++f) {
        auto s = static_cast<int16_t>(std::lround(std::clamp(v.scratch[static_cast<size_t>(f)], -1.0f, 1.0f) * 32767.0f));
        for (int ch = 0; ch < channels; ++ch) out[f * channels + ch] = s;
    }
}

class MixerAudio final : public AudioModule, public AudioBackend {
public:
    MixerAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::line(std::string("Audio: no sound device (") + SDL_GetError() + "), running silent");
            return;
        }
        sdlAudio_ = true;
        if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
            log::line(std::string("Audio: no sound device (") + Mix_GetError() + "), running silent");
            return;
        }
        Uint16 format = 0;
        Mix_QuerySpec(&deck_.rate, &format, &deck_.channels);
        if (format != AUDIO_S16SYS) {
            // The live sounds and music write 16-bit samples; anything else would be noise.
            log::line("Audio: the sound device does not take 16-bit samples, running silent");
            Mix_CloseAudio();
            return;
        }
        open_ = true;
        Mix_AllocateChannels(kSynthChannels + kClipChannels);
        // Live sounds keep channels of their own: a burst of one-shots must not take the
        // engine's channel away.
        Mix_ReserveChannels(kSynthChannels);
        Mix_GroupChannels(0, kSynthChannels - 1, kSynthGroup);
        Mix_GroupChannels(kSynthChannels, kSynthChannels + kClipChannels - 1, kClipGroup);
        // Every clip is made now, not at its first use: a first click must not stall a frame.
        for (auto& name : knownClips()) chunk(name);
        chunk("");  // the blip for any other name
        silence_.assign(2048 * static_cast<size_t>(std::max(deck_.channels, 1)), 0);
        silentChunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(silence_.data()),
                                         static_cast<Uint32>(silence_.size() * sizeof(int16_t)));
        Mix_HookMusic(musicHook, &deck_);
        limiter_.channels = std::max(deck_.channels, 1);
        limiter_.release = 1.0f - std::exp(-1.0f / (0.1f * static_cast<float>(std::max(deck_.rate, 1))));
        Mix_SetPostMix(limiterEffect, &limiter_);
        AudioMix::loadSaved();
        setAudioBackend(this);
    }

    ~MixerAudio() override {
        if (audioBackend() == this) setAudioBackend(nullptr);
        if (open_) {
            Mix_HookMusic(nullptr, nullptr);
            Mix_SetPostMix(nullptr, nullptr);
            Mix_HaltChannel(-1);  // removes the live sounds' effects before their voices go
            synths_.clear();
            for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
            if (silentChunk_) Mix_FreeChunk(silentChunk_);
            Mix_CloseAudio();
        }
        if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool hasDevice() const override { return open_; }

    void play(const std::string& clip, float volume) override { start(clip, volume, false); }

    int start(const std::string& clip, float volume, bool loop) override {
        if (!open_) return 0;
        Mix_Chunk* c = chunk(clip);
        if (!c) return 0;
        int ch = Mix_GroupAvailable(kClipGroup);
        if (ch < 0) ch = Mix_GroupOldest(kClipGroup);  // all busy: the oldest sound gives way
        if (ch < 0) return 0;
        // Volume first, so the clip never starts at the last user's level.
        Mix_Volume(ch, channelVolume(volume));
        ch = Mix_PlayChannel(ch, c, loop ? -1 : 0);
        if (ch < 0) return 0;
        voiceOf_[ch] = ++nextVoice_;
        return nextVoice_;
    }

    void stop(int voice) override {
        if (!open_) return;
        for (auto& [ch, v] : voiceOf_)
            // A channel since reused by another sound is not this voice's to stop.
            if (v == voice) {
                Mix_HaltChannel(ch);  // under the device's lock: the effect is gone after this
                synths_.erase(ch);
                v = 0;
            }
    }

    void setListenerVolume(float v) override {
        if (open_) Mix_MasterVolume(toMixVolume(v));
    }

    int startSynth(const SynthSpec& spec) override {
        if (!open_ || !silentChunk_) return 0;
        int ch = Mix_GroupAvailable(kSynthGroup);
        if (ch < 0) return 0;  // as many live sounds as channels: the newest stays silent
        auto voice = std::make_unique<SynthVoice>();
        voice->kind = spec.kind;
        voice->deviceChannels = std::max(deck_.channels, 1);
        const auto seed = static_cast<std::uint32_t>(nextVoice_ + 1);
        if (spec.kind == SynthSpec::Kind::Engine)
            voice->engine = std::make_unique<audio::EngineSynth>(spec.engine, deck_.rate, seed);
        else
            voice->noise = std::make_unique<audio::NoiseSynth>(
                spec.kind == SynthSpec::Kind::Wind ? audio::NoiseSynth::Kind::Wind : audio::NoiseSynth::Kind::Skid,
                deck_.rate, seed);
        voice->pitch = spec.kind == SynthSpec::Kind::Engine ? spec.engine.idleRpm : 0.0f;
        voice->scratch.resize(4096);
        Mix_Volume(ch, 0);
        if (!Mix_RegisterEffect(ch, synthEffect, nullptr, voice.get())) return 0;
        if (Mix_PlayChannel(ch, silentChunk_, -1) < 0) {
            Mix_UnregisterEffect(ch, synthEffect);
            return 0;
        }
        synths_[ch] = std::move(voice);
        voiceOf_[ch] = ++nextVoice_;
        return nextVoice_;
    }

    void steerSynth(int voice, float pitch, float amount, float volume) override {
        if (!open_) return;
        for (auto& [ch, v] : voiceOf_) {
            if (v != voice) continue;
            auto it = synths_.find(ch);
            if (it == synths_.end()) return;
            it->second->pitch = pitch;
            it->second->amount = amount;
            Mix_Volume(ch, channelVolume(volume));
            return;
        }
    }

    void playMusic(const std::string& path) override {
        if (!open_) return;
        std::unique_ptr<audio::MusicSynth> next;
        if (!path.empty()) {
            if (auto song = loadSong(path)) next = std::make_unique<audio::MusicSynth>(song, deck_.rate);
        }
        std::lock_guard<std::mutex> hold(deck_.lock);
        // What was fading out already goes at once; what played fades out from where it is.
        deck_.before = std::move(deck_.now);
        deck_.beforeFade = deck_.nowFade;
        deck_.now = std::move(next);
        deck_.nowFade = 0.0f;
        deck_.fadeStep = 1.0f / (kMusicFadeSeconds * static_cast<float>(deck_.rate));
    }

    void setMusicGain(float g) override { deck_.gain = std::clamp(g, 0.0f, 1.0f); }

    void setSuspended(bool on) override {
        if (!open_) return;
        deck_.suspended = on;
        if (on) Mix_Pause(-1);
        else Mix_Resume(-1);
    }

private:
    static constexpr int kSynthChannels = 8;
    static constexpr int kClipChannels = 16;
    static constexpr int kSynthGroup = 2;
    static constexpr int kClipGroup = 1;
    static constexpr float kMusicFadeSeconds = 1.2f;

    static int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
    // A sound's own channel: with the headroom the limiter makes up again.
    static int channelVolume(float v) { return toMixVolume(std::clamp(v, 0.0f, 1.0f) * kHeadroom); }
    Limiter limiter_;

    std::shared_ptr<const audio::Song> loadSong(const std::string& path) {
        if (auto it = songs_.find(path); it != songs_.end()) return it->second;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            log::line("Audio: no song at " + path);
            songs_[path] = nullptr;
            return nullptr;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> problems;
        auto song = std::make_shared<const audio::Song>(audio::parseSong(text.str(), &problems));
        // One line for a broken song, naming the first fault: the rest of it still plays.
        if (!problems.empty())
            log::line("Audio: " + path + ":" + problems.front() + " (" + std::to_string(problems.size()) + " bad lines)");
        songs_[path] = song;
        return song;
    }

    Mix_Chunk* chunk(const std::string& name) {
        const bool known = std::find(knownClips().begin(), knownClips().end(), name) != knownClips().end();
        const std::string key = known ? name : std::string();
        auto it = chunks_.find(key);
        if (it != chunks_.end()) return it->second;
        auto wav = toWav(synthesizeClip(key.empty() ? "blip" : key, kRate), kRate);
        // Mix_LoadWAV_RW copies the converted samples, so the buffer may go afterwards.
        Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        if (!c) log::line("Audio: clip \"" + name + "\" could not be made: " + Mix_GetError());
        chunks_[key] = c;
        return c;
    }

    bool sdlAudio_ = false;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, int> voiceOf_;  // channel → voice playing on it
    std::map<int, std::unique_ptr<SynthVoice>> synths_;  // channel → live sound on it
    std::map<std::string, std::shared_ptr<const audio::Song>> songs_;
    std::vector<int16_t> silence_;
    Mix_Chunk* silentChunk_ = nullptr;
    MusicDeck deck_;
    int nextVoice_ = 0;
};

}  // namespace

std::unique_ptr<AudioModule> makeAudioModule() { return std::make_unique<MixerAudio>(); }

}  // namespace rp
