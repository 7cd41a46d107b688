#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/audio.h"
#include "platform/audio_module.h"
#include "platform/log.h"

namespace rp {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 16;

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
        open_ = true;
        Mix_AllocateChannels(kChannels);
        // Every clip is made now, not at its first use: a first click must not stall a frame.
        for (auto& name : knownClips()) chunk(name);
        chunk("");  // the blip for any other name
        setAudioBackend(this);
    }

    ~MixerAudio() override {
        if (audioBackend() == this) setAudioBackend(nullptr);
        if (open_) {
            Mix_HaltChannel(-1);
            for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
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
        int ch = Mix_GroupAvailable(-1);
        if (ch < 0) ch = Mix_GroupOldest(-1);  // all busy: the oldest sound gives way
        if (ch < 0) return 0;
        // Volume first, so the clip never starts at the last user's level.
        Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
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
                Mix_HaltChannel(ch);
                v = 0;
            }
    }

    void setListenerVolume(float v) override {
        if (open_) Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }

private:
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
    int nextVoice_ = 0;
};

}  // namespace

std::unique_ptr<AudioModule> makeAudioModule() { return std::make_unique<MixerAudio>(); }

}  // namespace rp
