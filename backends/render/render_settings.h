#pragma once
// A scene's look: sky gradient with clouds and the sun's glow, ambient light, distance fog and
// haze, and the reach of the sun's shadows. The first active one in the loaded scenes
// applies; without one, these defaults.
#include "engine/engine.h"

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
    // Haze: toward the sun, distance fades into the sun's glow rather than the fog's colour
    // (and the sky's horizon glows the same way), 0 none to 1 strong.
    Vec4 hazeColor{1.0f, 0.9f, 0.72f, 1.0f};
    float hazeStrength = 0.0f;
    // Clouds: how much of the sky they cover (0 a clear sky), their colour in the sun, how big
    // they look and how fast they drift (sky widths a minute; 0 holds them still).
    float cloudCover = 0.0f;
    Vec4 cloudColor{1.0f, 1.0f, 1.0f, 1.0f};
    float cloudScale = 1.0f;
    float cloudSpeed = 0.0f;
    // The sun's glow round its disc: 0 none; 1 as it always was.
    float sunGlow = 1.0f;

    // The values in force: the first active RenderSettings, else the defaults.
    static const RenderSettings& current();
};

}  // namespace rp
