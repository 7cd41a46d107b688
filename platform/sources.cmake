list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/log.cpp
  platform/math.cpp
  platform/game_object.cpp
  platform/component.cpp
  platform/registry.cpp
  platform/scene_loader.cpp
  platform/engine.cpp
  platform/prefs.cpp
  platform/device.cpp
  platform/input.cpp
  platform/settings.cpp
  platform/automation_commands.cpp
)
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/ui.cpp
  platform/audio.cpp
  platform/animator.cpp
)
