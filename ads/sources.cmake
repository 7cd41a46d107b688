list(APPEND RAMPRIDER_GAME_SOURCES
  ads/ads_plugin_script.cpp
  ads/medaition_setting.cpp
  ads/native_ads_script.cpp
)
