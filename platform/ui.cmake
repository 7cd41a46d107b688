# Widgets' layout, drawing and pointer routing, and the immediate-mode GUI (ui.cpp itself is
# in sources.cmake: the data-only widgets came first).
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/ui_module.cpp
  platform/gui.cpp
)
