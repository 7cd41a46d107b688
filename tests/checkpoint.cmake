ramprider_test(checkpoint_test
  checkpoint_follow_test.cpp
  checkpoint_screen_test.cpp
  checkpoint_manager_test.cpp
  checkpoint_damage_test.cpp
  checkpoint_drivers_test.cpp
)
