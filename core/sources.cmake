list(APPEND RAMPRIDER_GAME_SOURCES
  core/splash_controller.cpp
)
