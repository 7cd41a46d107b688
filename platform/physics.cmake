list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/physics.cpp
)
