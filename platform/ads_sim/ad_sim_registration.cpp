// The simulated ad networks and the dialog plugin join every run, headless ones included:
// loads, events and full-screen state work without a window; only the drawing needs one.
#include "platform/ads_sim/ad_sim.h"
#include "platform/ads_sim/dialog_plugin.h"
#include "platform/app_hooks.h"

namespace {
[[maybe_unused]] const bool adsRegistered = rp::app::registerModule(
    {"ads", rp::app::order::Ads, false,
     [](const rp::app::AppOptions&) { return std::make_unique<rp::adsim::AdSim>(); }});
// After the ads: a toast or dialog draws over a full-screen ad.
[[maybe_unused]] const bool dialogsRegistered = rp::app::registerModule(
    {"dialogs", rp::app::order::Ads + 10, false,
     [](const rp::app::AppOptions&) { return std::make_unique<rp::DialogModule>(); }});
}  // namespace
