/*
 * Holds one component reference and casts it to the ad interface on each lookup.
 */
#include "core/ad_service.h"

#include "platform/component.h"
#include "platform/ref.h"

namespace {
rp::Ref<rp::Component> registered;
}  // namespace

AdService* AdService::Instance() { return dynamic_cast<AdService*>(registered.get()); }

void AdService::Register(rp::Component* service) { registered = service; }
