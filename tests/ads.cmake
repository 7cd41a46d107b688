# The simulated ad networks, the dialog plugin, the ad manager and the native ad panel.
ramprider_test(ads_test
  ${CMAKE_CURRENT_LIST_DIR}/ads_sim_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ads_plugin_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_ads_test.cpp
)
