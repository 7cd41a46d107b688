// The built-in rider behind the automation's "autopilot on": being written by the autopilot
// engineer (play/autopilot.*, play/autopilot.cmake, tests/autopilot.cmake).
