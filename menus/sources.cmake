list(APPEND RAMPRIDER_GAME_SOURCES
  menus/main_menu.cpp
  menus/vehicle_selection.cpp
  menus/levelselection.cpp
  menus/menu_util.cpp
  menus/turntable.cpp
  # The scene-load sequence lives in core/ for every screen that loads a scene behind a bar.
  core/scene_load.cpp
)
