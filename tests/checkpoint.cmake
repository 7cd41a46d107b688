ramprider_test(checkpoint_test
  checkpoint_follow_test.cpp
  checkpoint_screen_test.cpp
)
