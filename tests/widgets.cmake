# Widgets, pointer routing, the immediate-mode GUI, animators and sound.
ramprider_test(widgets_test widgets_test.cpp)
