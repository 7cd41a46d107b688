/*
 * Registers a component whose Start() hands its reflected song name to Music::play().
 */
#include "engine/audio/music_track.h"

#include "engine/audio.h"

namespace rp {

void MusicTrack::Reflect(ClassBuilder<MusicTrack>& c) { c.field("song", &MusicTrack::song); }
RP_COMPONENT(MusicTrack)

void MusicTrack::Start() { Music::play(song); }

}  // namespace rp
