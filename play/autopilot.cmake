# The built-in rider behind the automation's "autopilot on".
list(APPEND RAMPRIDER_GAME_SOURCES
  play/autopilot.cpp
  play/autopilot_course.cpp
)
