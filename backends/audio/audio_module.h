#pragma once
// The sound device: SDL_mixer plays the synthesised clips (engine/audio.h). When no
// device opens (no sound hardware, a server without audio) the module stays silent and the
// game carries on; sources still count what they were asked to play.
#include <memory>

#include "engine/engine.h"

namespace rp {

class AudioModule : public EngineModule {
public:
    virtual bool hasDevice() const = 0;
};

// Opens the device and installs itself as the audio backend for its lifetime.
std::unique_ptr<AudioModule> makeAudioModule();

}  // namespace rp
