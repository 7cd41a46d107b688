#pragma once
// A scene's look: sky gradient, ambient light, distance fog and the reach of the sun's
// shadows. The first active one in the loaded scenes applies; without one, these defaults.
#include "platform/engine.h"

namespace rp {

class RenderSettings : public Component {
public:
    static void Reflect(ClassBuilder<RenderSettings>& c);

    Vec4 skyTopColor{0.36f, 0.58f, 0.88f, 1.0f};
    Vec4 skyHorizonColor{0.80f, 0.88f, 0.95f, 1.0f};
    Vec4 skyGroundColor{0.80f, 0.88f, 0.95f, 1.0f};  // below the horizon, where no ground is drawn: haze
    // Ambient light from above and from below, blended by how a surface faces.
    Vec4 ambientSkyColor{0.62f, 0.70f, 0.82f, 1.0f};
    Vec4 ambientGroundColor{0.42f, 0.38f, 0.34f, 1.0f};
    float ambientIntensity = 0.45f;
    bool fog = true;
    Vec4 fogColor{0.80f, 0.88f, 0.95f, 1.0f};  // the horizon's, so far things melt into the sky
    float fogStart = 60.0f;
    float fogEnd = 300.0f;
    float shadowDistance = 40.0f;  // metres from the main camera that get sun shadows

    // The values in force: the first active RenderSettings, else the defaults.
    static const RenderSettings& current();
};

}  // namespace rp
