# The results screen on a small hand-made "Game Over" scene.
ramprider_test(results_test results_test.cpp)
