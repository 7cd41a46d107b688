/*
 * Counts and logs one-shot sounds, and forwards the audible ones to whichever backend
 * setAudioBackend installed. The backend pointer is borrowed, so its owner must clear it before
 * going away.
 */
#include "platform/audio.h"

#include <algorithm>

namespace rp {
namespace {
AudioBackend* gAudio = nullptr;
float gListenerVolume = 1.0f;
std::vector<PlayedSound>& played() {
    static std::vector<PlayedSound> v;
    return v;
}
}  // namespace

void setAudioBackend(AudioBackend* b) { gAudio = b; }

namespace AudioListener {
float volume() { return gListenerVolume; }
void setVolume(float v) { gListenerVolume = std::clamp(v, 0.0f, 1.0f); }
}  // namespace AudioListener

const std::vector<PlayedSound>& playedSounds() { return played(); }
void clearPlayedSounds() { played().clear(); }

void AudioSource::Reflect(ClassBuilder<AudioSource>& c) {
    c.field("volume", &AudioSource::volume).state("playCount", &AudioSource::playCount);
}
RP_COMPONENT(AudioSource)

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    ++playCount;
    lastClip = clip.name;
    float v = volume * volumeScale * gListenerVolume;
    played().push_back({clip.name, v});
    // Recording comes first, so muted or unnamed clips and runs without a backend still count.
    // Source 0.5 at listener 0.5 plays at 0.25.
    if (gAudio && v > 0.0f && !clip.empty()) gAudio->play(clip.name, v);
}

}  // namespace rp
