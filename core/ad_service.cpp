/*
 * Keeps the registered component in a Ref and casts it to AdService at each lookup.
 */
#include "core/ad_service.h"

#include "engine/component.h"
#include "engine/ref.h"

namespace {
rp::Ref<rp::Component> registered;
}  // namespace

AdService* AdService::Instance() { return dynamic_cast<AdService*>(registered.get()); }

void AdService::Register(rp::Component* service) { registered = service; }
