#pragma once
#include <string>

// The level countdown's display, shared by both level managers: whole seconds ("42Sec")
// below a minute, minutes and seconds ("2:05") from a minute up.
std::string countdownText(float seconds);
// Whole seconds, truncated toward zero, held within the int range (a time set by hand may
// be anything).
int wholeSeconds(float seconds);
