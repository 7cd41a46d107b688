# The browser build (emcmake, see scripts/web): the libraries come from the cache folder that
# scripts/web fills from Debian's source packages; the browser itself stands in for OpenGL
# (WebGL2) and its loader.

# One exception model for the game and every library: JS exceptions, which Asyncify unwinds.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Its libc++ keeps coroutines under std::experimental (scripts/web lends the names to std).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# What the desktop build gets from the GL libraries and epoxy, the browser provides.
add_library(OpenGL::EGL INTERFACE IMPORTED)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)

# Static builds of the SDL libraries name their targets -static.
foreach(lib SDL2::SDL2 SDL2_mixer::SDL2_mixer)
  if(NOT TARGET ${lib} AND TARGET ${lib}-static)
    add_library(${lib} ALIAS ${lib}-static)
  endif()
endforeach()

# wasm-ld knows --whole-archive; CMake's emscripten platform does not say so.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# The page's parts: the game as ramprider.js + ramprider.wasm, its files in ramprider.data.
function(ramprider_web_executable target)
  set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)
  # The game's files in the layout of an installed game's data folder, at /ramprider: the
  # page passes --data /ramprider (web/pre.js).
  set(data)
  foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    list(APPEND data "--preload-file=${RAMPRIDER_FONT_DIR}/${font}@/ramprider/fonts/${font}")
  endforeach()
  foreach(dir data scenes music textures models)
    set(d ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(IS_DIRECTORY ${d})
      list(APPEND data "--preload-file=${d}@/ramprider/${dir}")
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${d}/*)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files})
    endif()
  endforeach()
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    # The frame loop and the script runner are plain loops; Asyncify lets each frame end on
    # the browser's animation frame without turning them inside out.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_ramprider_web_back"
    "-sEXPORTED_RUNTIME_METHODS=FS,ccall,allocateUTF8"
    # SDL's audio calls these page functions (a file: CMake would mangle their '$').
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library_funcs.json"
    "--pre-js=${web}/pre.js"
    ${data})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/pre.js)
endfunction()
