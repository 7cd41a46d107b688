#pragma once
// Sound: one-shot clips through a scene object's sound source, and the global listener
// volume (0 mutes everything). Clips are named; the audio module makes them.
#include <string>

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
};

// The audio module implements this; without one, sounds are only counted.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const std::string& clip, float volume) = 0;
};
void setAudioBackend(AudioBackend* b);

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

}  // namespace rp
