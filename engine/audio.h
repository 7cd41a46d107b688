#pragma once
// Sound: one-shot clips through a scene object's sound source, and the global listener
// volume (0 mutes every effect, a pause click included). Clips are named; the audio module
// synthesises them at start-up (knownClips(); any other name plays a short blip). Sounds
// that change as they play (an engine, the wind, a skid) are synthesised live and steered
// every frame (SynthSound); music is a song of notes played in a loop (Music). The player's
// music and effects volumes (AudioMix) apply on top. Without a sound device the game runs
// silent and sounds are only counted.
#include <string>
#include <vector>

#include "engine/audio/engine_synth.h"
#include "engine/engine.h"

namespace rp {

class AudioSource : public Component {
public:
    static void Reflect(ClassBuilder<AudioSource>& c);
    float volume = 1.0f;
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    // How many one-shots this source started (tests read it; no sound device is needed).
    int playCount = 0;
    std::string lastClip;

    // The source's own clip, looping or not (a bike's engine): Play restarts it.
    AudioClipRef clip;
    bool loop = false;
    bool playOnAwake = false;
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool playing_ = false;
    int voice_ = 0;  // the backend's handle of the playing clip, 0 for none
};

// What a live sound is: an engine of some build, the wind or a skidding tyre.
struct SynthSpec {
    enum class Kind { Engine, Wind, Skid };
    Kind kind = Kind::Engine;
    audio::EngineProfile engine;  // for Kind::Engine
};

// The audio module implements this; without one, sounds are only counted.
// Volumes given to the backend are the source's (volume × scale); the listener volume times
// the player's effects volume reaches it through setListenerVolume and applies to every
// effect playing. Music has its own gain.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const std::string& clip, float volume) = 0;
    // Starts a clip that goes on (looping or to its end) until stopped; 0 when it cannot.
    virtual int start(const std::string& clip, float volume, bool loop) {
        (void)loop;
        play(clip, volume);
        return 0;
    }
    virtual void stop(int voice) { (void)voice; }
    virtual void setListenerVolume(float v) { (void)v; }
    // A live sound, silent until steered; 0 when it cannot. stop() ends it.
    virtual int startSynth(const SynthSpec& spec) {
        (void)spec;
        return 0;
    }
    // `pitch`: revs a minute for an engine, unused otherwise; `amount`: an engine's load,
    // how hard the wind blows or the tyre slides (0 to 1); `volume` 0 to 1.
    virtual void steerSynth(int voice, float pitch, float amount, float volume) {
        (void)voice;
        (void)pitch;
        (void)amount;
        (void)volume;
    }
    // Fades over to the song in `path` (a .song file; see audio/song.h), or out for "".
    virtual void playMusic(const std::string& path) { (void)path; }
    virtual void setMusicGain(float g) { (void)g; }
    // The whole mix held (the app went to the background) or let go.
    virtual void setSuspended(bool on) { (void)on; }
};
void setAudioBackend(AudioBackend* b);
AudioBackend* audioBackend();

namespace AudioListener {
float volume();
void setVolume(float v);
}  // namespace AudioListener

// The player's volumes, 0 to 1, kept in the preference store under "MusicVolume" and
// "EffectsVolume" (0.7 and 1 until set: the effects as loud as they always were). Effects scale
// with the listener volume as well; music goes on under a pause, quieter.
namespace AudioMix {
inline constexpr const char* kMusicVolumeKey = "MusicVolume";
inline constexpr const char* kEffectsVolumeKey = "EffectsVolume";
inline constexpr float kDefaultMusicVolume = 0.7f;
inline constexpr float kDefaultEffectsVolume = 1.0f;
float musicVolume();
float effectsVolume();
// Both store the value at once and apply it to what is playing.
void setMusicVolume(float v);
void setEffectsVolume(float v);
// Reads both from the store (the audio module does this when it opens).
void loadSaved();
// Holds the whole mix while the app is away (the window minimised), music included.
void setSuspended(bool on);
}  // namespace AudioMix

// Music: one song at a time, looped. Songs are files music/NAME.song beside the scenes.
namespace Music {
// Fades over to `song`; asking for the song already playing lets it go on where it is;
// "" fades out.
void play(const std::string& song);
// The song last asked for ("" for none), with or without a sound device (tests read it).
const std::string& current();
// Where `song` lives: the folder "music" beside the engine's scene folder.
std::string pathOf(const std::string& song);
}  // namespace Music

// A live sound owned by a component: starts silent, steered every frame, stopped with its
// owner. Without a sound device it only keeps the values it was given.
class SynthSound {
public:
    SynthSound() = default;
    ~SynthSound() { stop(); }
    SynthSound(const SynthSound&) = delete;
    SynthSound& operator=(const SynthSound&) = delete;
    void start(const SynthSpec& spec);
    void steer(float pitch, float amount, float volume);
    void stop();
    bool playing() const { return playing_; }
    float volume() const { return volume_; }
    float pitch() const { return pitch_; }
    float amount() const { return amount_; }

private:
    bool playing_ = false;
    int voice_ = 0;
    float pitch_ = 0.0f, amount_ = 0.0f, volume_ = 0.0f;
};

// Plays a one-shot clip without a sound source (an impact on a crate), recorded like one.
void playClip(const std::string& clip, float volume);

// Every one-shot the game asked for, with the listener volume at that moment (tests).
struct PlayedSound {
    std::string clip;
    float volume;  // the source's volume × the listener volume
};
const std::vector<PlayedSound>& playedSounds();
void clearPlayedSounds();

// The clips the game makes, as mono samples in [-1, 1] (the audio module's source; tests).
std::vector<float> synthesizeClip(const std::string& name, int sampleRate);
// The names with a sound of their own; others get the blip.
const std::vector<std::string>& knownClips();
// Clips meant to loop seamlessly ("engine").
bool isLoopClip(const std::string& name);

}  // namespace rp
