#pragma once
// The music of a scene: when the scene starts, its song fades in (the menus' song goes on
// across the menus and the results screen without starting again).
#include <string>

#include "engine/engine.h"

namespace rp {

class MusicTrack : public Component {
public:
    static void Reflect(ClassBuilder<MusicTrack>& c);
    std::string song;  // music/NAME.song; "" fades the music out
    void Start() override;
};

}  // namespace rp
