list(APPEND RAMPRIDER_GAME_SOURCES
  ads/ads_plugin_script.cpp
)
