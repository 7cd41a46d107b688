list(APPEND RAMPRIDER_GAME_SOURCES
  devscreens/gui_manager.cpp
  devscreens/demo_scene.cpp
)
