# The sound device (audio.cpp, the sources and synthesised clips, is in sources.cmake).
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/audio_mixer.cpp
)
