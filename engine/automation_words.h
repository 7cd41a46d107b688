#pragma once
// Reading and writing the automation's words, shared by the script runner, the field paths
// (automation_fields.h) and the game's command line.
#include <string>
#include <string_view>

namespace rp::automation {

// Reads a whole word as seconds: a finite number, 0 or more (script words and the game's
// command line both take seconds so).
bool parseSeconds(const std::string& word, double& out);
// Writes `s` as one word: bare when it reads back the same, otherwise quoted with escapes.
std::string quoteWord(const std::string& s);
// Always in quotes, escaped the same way, whole: what print-pref and print-field print, which
// reads back as one word.
std::string quoteInFull(std::string_view s);
// For messages: in quotes so that an empty or blank string is visible, at most 60 bytes of
// it with "..." after, control bytes shown as \xNN (quotes, backslashes and line breaks as in
// scripts).
std::string quoteAlways(std::string_view s);

}  // namespace rp::automation
