/*
 * A Surface on a parent covers everything beneath it, since of() climbs until it meets one; a
 * nearer one wins.
 */
#include "bike/surface.h"

namespace rp {

void Surface::Reflect(ClassBuilder<Surface>& c) {
    c.field("kind", &Surface::kind).field("dustColor", &Surface::dustColor);
}
RP_COMPONENT(Surface)

const Surface* Surface::of(const GameObject* o) {
    for (; o; o = o->parent())
        if (const auto* s = o->GetComponent<Surface>()) return s;
    return nullptr;
}

}  // namespace rp
