list(APPEND RAMPRIDER_GAME_SOURCES
  play/follow_step.cpp
  play/smooth_follow_arrow.cpp
  play/smooth_follow_csharp.cpp
  play/smooth_follow_csharp_vehicles.cpp
  play/follow_target.cpp
  play/multires.cpp
  play/multiresolution_object.cpp
  play/rotatecamera.cpp
  play/lerpcamera.cpp
  play/scroll_rect_snap.cpp
  play/hud_camera_script.cpp
  play/level_finish_trigger.cpp
  play/panel_switch.cpp
  play/mesh_damage.cpp
  play/mouse_orbit_script.cpp
  play/way_points_csharp.cpp
)
