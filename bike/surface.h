#pragma once
// What the ground an object makes is like under a wheel: "asphalt" (the default for anything
// without one), "sand", "grass", "wood", "metal". Sand throws dust up behind a rear wheel;
// hard surfaces take skid marks.
#include <string>

#include "engine/engine.h"

namespace rp {

class Surface : public Component {
public:
    static void Reflect(ClassBuilder<Surface>& c);
    std::string kind = "asphalt";
    Vec4 dustColor{0.86f, 0.76f, 0.58f, 0.55f};

    // The surface of `o` or the nearest of its ancestors with one; nullptr for none.
    static const Surface* of(const GameObject* o);
    bool dusty() const { return kind == "sand" || kind == "grass"; }
    bool marks() const { return kind == "asphalt" || kind == "metal" || kind == "wood"; }
};

}  // namespace rp
