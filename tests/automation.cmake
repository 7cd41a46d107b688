ramprider_test(automation_test automation_test.cpp)

# The game itself on scripts: exit status, the failure line and what it prints.
set(RAMPRIDER_SCRIPT_DRIVER ${CMAKE_CURRENT_SOURCE_DIR}/scripts/run_script.cmake)
function(ramprider_script_test name status)
  cmake_parse_arguments(T "QUIET_STDERR;NO_STORE" "SCRIPT;STDERR_LINE;STDOUT_FILE;PREFS_FILE" "ARGS" ${ARGN})
  set(defs -DGAME=$<TARGET_FILE:ramprider> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/script-runs/${name} -DSTATUS=${status})
  if(T_SCRIPT)
    list(APPEND defs "-DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/scripts/${T_SCRIPT}")
  endif()
  if(T_STDERR_LINE)
    list(APPEND defs "-DSTDERR_LINE=${T_STDERR_LINE}")
  endif()
  if(T_QUIET_STDERR)
    list(APPEND defs -DQUIET_STDERR=ON)
  endif()
  if(T_NO_STORE)
    list(APPEND defs -DNO_STORE=ON)
  endif()
  if(T_STDOUT_FILE)
    list(APPEND defs "-DSTDOUT_FILE=${CMAKE_CURRENT_SOURCE_DIR}/data/${T_STDOUT_FILE}")
  endif()
  if(T_PREFS_FILE)
    list(APPEND defs "-DPREFS_FILE=${CMAKE_CURRENT_SOURCE_DIR}/data/${T_PREFS_FILE}")
  endif()
  if(T_ARGS)
    string(REPLACE ";" "\\;" args "${T_ARGS}")
    list(APPEND defs "-DARGS=${args}")
  endif()
  add_test(NAME script.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${RAMPRIDER_SCRIPT_DRIVER})
endfunction()

set(S ${CMAKE_CURRENT_SOURCE_DIR}/scripts)
ramprider_script_test(startup 0 SCRIPT startup.rps QUIET_STDERR)
ramprider_script_test(fresh_install_level1 0 SCRIPT fresh_install_level1.rps)
ramprider_script_test(prefs_roundtrip 0 SCRIPT prefs_roundtrip.rps
  STDOUT_FILE prefs_roundtrip.out PREFS_FILE prefs_roundtrip.prefs)
ramprider_script_test(expect_fails 1 SCRIPT expect_fails.rps
  STDERR_LINE "${S}/expect_fails.rps:4: expected scene \"Main Menu\", found \"Splash\"")
ramprider_script_test(unknown_command 2 SCRIPT unknown_command.rps
  STDERR_LINE "${S}/unknown_command.rps:4: expected a command, found \"fly-to\"")
ramprider_script_test(malformed 2 SCRIPT malformed.rps
  STDERR_LINE "${S}/malformed.rps:2: unterminated quote from column 26")
ramprider_script_test(missing_script 2 SCRIPT no_such.rps
  STDERR_LINE "${S}/no_such.rps:0: a readable script, found none at this path")
ramprider_script_test(first_scene 0 SCRIPT first_scene.rps ARGS --scene "Main Menu")
ramprider_script_test(unknown_scene 2 ARGS --scene "No Such Scene"
  STDERR_LINE "ramprider: cannot open scene 'No Such Scene'")
ramprider_script_test(bad_option 2 ARGS --frame-time 0
  STDERR_LINE "ramprider: --frame-time needs seconds above 0 and at most 1, found '0'")
ramprider_script_test(unknown_option 2 ARGS --fast
  STDERR_LINE "ramprider: unknown option '--fast' (see --help)")
ramprider_script_test(missing_value 2 ARGS --seed
  STDERR_LINE "ramprider: --seed needs a value")
# Looking at a store that is not there must not install one.
ramprider_script_test(print_prefs_fresh 0 ARGS --print-prefs QUIET_STDERR NO_STORE STDOUT_FILE empty.out)
