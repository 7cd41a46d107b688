#pragma once
// What lives for the whole process besides an Engine, and one call that puts it all back as
// a fresh process has it. Tests call it between cases (tests/engine_fixture.h), so that no
// case sees what another left behind; the game itself never does.
//
// The platform's part is listed in process_state.cpp: the preference store in use and its
// in-memory keys, input, the pointer and the press under way, the immediate-mode GUI's pass
// and style, the sounds played, the listener, music and effects volumes and the song, the
// particles and skid marks, the headless device's records, the settings, the dialog plugin
// and the random seed. What it leaves alone on purpose: the class registry and the
// automation's commands (fixed at start-up), the log's destination and listeners (their
// owners remove them), and a window's device backend (the window's own).
//
// Game classes whose static state outlives scenes register how to reset it with
// addProcessReset from their own .cpp. Single-instance references (`instance` fields) need
// nothing: they read as empty once their object is gone with its engine.
namespace rp {

void resetProcessState();

// Returns true so it can initialise a static.
bool addProcessReset(void (*reset)());

}  // namespace rp
