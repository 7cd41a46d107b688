# The window, the 3D renderer, meshes, cameras and lights.
list(APPEND RAMPRIDER_PLATFORM_SOURCES
  platform/window.cpp
  platform/mesh.cpp
  platform/camera.cpp
  platform/render/renderer.cpp
  platform/render/render_settings.cpp
  platform/render/gl_program.cpp
  platform/render/shaders.cpp
  platform/render/gpu_mesh_cache.cpp
  platform/render/texture_cache.cpp
)
