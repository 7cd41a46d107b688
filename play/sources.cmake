list(APPEND RAMPRIDER_GAME_SOURCES
  play/free_mode_game_manager.cpp
  play/get_points.cpp
  play/items.cpp
  play/look_at_check_point.cpp
  play/next_position.cpp
  play/timer.cpp
  play/camera_flight.cpp
  play/countdown.cpp
)
