# The level components on a small hand-made level scene.
ramprider_test(play_test play_test.cpp)
