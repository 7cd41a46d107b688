# The motorbike package: the bike on the physics world, its touch controls and chase camera.
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/vehicle/bike_controller.cpp
  platform/vehicle/touch_drive_button.cpp
  platform/vehicle/bike_follow_camera.cpp
  platform/vehicle/vehicle_commands.cpp
)
