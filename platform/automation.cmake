list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/random.cpp
  platform/app_hooks.cpp
  platform/automation.cpp
  platform/automation_script.cpp
)
