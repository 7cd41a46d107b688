#pragma once
// Sound: one-shot clips through a scene object's sound source, and the global listener
// volume (0 mutes everything, a pause click included). Clips are named; the audio module
// synthesises them at start-up ("click", "browse", "score", "levelComplete", "crash",
// "engine"; any other name plays a short blip). Without a sound device the game runs
// silent and sounds are only counted.
#include <string>
#include <vector>

#include "platform/engine.h"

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

// The audio module implements this; without one, sounds are only counted.
// Volumes given to the backend are the source's (volume × scale); the listener volume
// reaches it through setListenerVolume and applies to everything playing.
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
};
void setAudioBackend(AudioBackend* b);
AudioBackend* audioBackend();

namespace AudioListener {
float volume();
void setVolume(float v);
}  // namespace AudioListener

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
