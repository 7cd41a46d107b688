# The built-in rider: course analysis and route planning on hand-laid grids.
ramprider_test(autopilot_test autopilot_test.cpp)

if(COMMAND ramprider_script_test)
  ramprider_script_test(autopilot_hands_off 0 SCRIPT autopilot_hands_off.rps ARGS --scene Level2)
  ramprider_script_test(autopilot_bad_word 2 SCRIPT autopilot_bad_word.rps ARGS --scene Level2
    STDERR_LINE "${CMAKE_CURRENT_SOURCE_DIR}/scripts/autopilot_bad_word.rps:1: expected autopilot on|off")
endif()

# Every level from its start on the cheapest bike, completed by the rider within its time and
# score target, then banked and unlocked by the results screen. Each level is its own test, so
# they run side by side; under AddressSanitizer the longest takes about 20 s of CPU.
# Levels the rider does not finish yet are registered but disabled (ctest lists them as not
# run), so that they are seen and switched on as the rider improves.
set(RAMPRIDER_AUTOPILOT_FINISHES 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)
foreach(level RANGE 1 15)
  set(name autopilot.level${level})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:ramprider> -DLEVEL=${level} -DVEHICLE=1
                   -DSCRIPTS=${CMAKE_CURRENT_SOURCE_DIR}/scripts
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/autopilot-runs/level${level}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/autopilot_level.cmake)
  set_tests_properties(${name} PROPERTIES LABELS "autopilot;slow" TIMEOUT 900)
  if(NOT level IN_LIST RAMPRIDER_AUTOPILOT_FINISHES)
    set_tests_properties(${name} PROPERTIES DISABLED TRUE LABELS "autopilot;slow;autopilot_unfinished")
  endif()
endforeach()
