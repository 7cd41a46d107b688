/*
 * Registers the scene look's fields by name and finds the settings in force. The search runs
 * afresh on each call and returns the component itself, not a copy, so the reference is good only
 * while that component lives.
 */
#include "backends/render/render_settings.h"

namespace rp {

void RenderSettings::Reflect(ClassBuilder<RenderSettings>& c) {
    // A new setting that alters the picture also belongs in the renderer's fingerprintView, which
    // tells a still view from a changed one.
    c.field("skyTopColor", &RenderSettings::skyTopColor)
        .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .field("skyGroundColor", &RenderSettings::skyGroundColor)
        .field("ambientSkyColor", &RenderSettings::ambientSkyColor)
        .field("ambientGroundColor", &RenderSettings::ambientGroundColor)
        .field("ambientIntensity", &RenderSettings::ambientIntensity)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("shadowDistance", &RenderSettings::shadowDistance)
        .field("hazeColor", &RenderSettings::hazeColor)
        .field("hazeStrength", &RenderSettings::hazeStrength)
        .field("cloudCover", &RenderSettings::cloudCover)
        .field("cloudColor", &RenderSettings::cloudColor)
        .field("cloudScale", &RenderSettings::cloudScale)
        .field("cloudSpeed", &RenderSettings::cloudSpeed)
        .field("sunGlow", &RenderSettings::sunGlow);
}
RP_COMPONENT(RenderSettings)

const RenderSettings& RenderSettings::current() {
    static const RenderSettings defaults;
    const RenderSettings* found = nullptr;
    if (Engine* e = Engine::tryCurrent())
        e->forEachObject([&](GameObject& o) {
            // The walk goes on after a match, so later objects are skipped here to let the first
            // win.
            if (found || !o.activeInHierarchy() || o.destroyed()) return;
            // A disabled component does not count, and the search moves on to the next object.
            if (auto* s = o.GetComponent<RenderSettings>(); s && s->enabled()) found = s;
        });
    return found ? *found : defaults;
}

}  // namespace rp
