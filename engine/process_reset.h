#pragma once
// What lives for the whole process besides an Engine, and one call that puts it all back as
// a fresh process has it. Tests call it between cases (tests/engine_fixture.h), so that no
// case sees what another left behind; the game itself never does.
//
// The engine's own part comes first, in the order process_reset.cpp lists it: the preference
// store in use and its in-memory keys, input, the sounds played, the listener, music and
// effects volumes and the song, the particles and skid marks, the headless device's records,
// the settings and the random seed. Then whatever registered with addProcessReset, in the
// order it registered: each backend, SDK and game class whose static state outlives scenes
// registers how to reset it from its own .cpp (the UI's pointer and GUI style, the dialog
// plugin, the menus' first-run flag). What is left alone on purpose: the class registry and
// the automation's commands (fixed at start-up), the log's destination and listeners (their
// owners remove them), and a window's device backend (the window's own). Single-instance
// references (`instance` fields) need nothing: they read as empty once their object is gone
// with its engine.
namespace rp {

void resetProcessState();

// Returns true so it can initialise a static.
bool addProcessReset(void (*reset)());

}  // namespace rp
