# The simulated ad SDKs and the dialog and toast plugin.
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/ads_sim/ad_sim.cpp
  platform/ads_sim/ad_sim_commands.cpp
  platform/ads_sim/ad_sim_draw.cpp
  platform/ads_sim/ad_sim_registration.cpp
  platform/ads_sim/dialog_plugin.cpp
  platform/ads_sim/mobile_ads.cpp
  platform/ads_sim/second_network.cpp
)
