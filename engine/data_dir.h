#pragma once
// Where the game's data lives: the folder holding scenes/, music/, textures/ and fonts/.
//
// In order: the folder given with --data (setDataDir); else share/ramprider beside the
// binary's own folder (an installed game: PREFIX/bin/ramprider finds PREFIX/share/ramprider);
// else the source tree the binary was built from, so that a build directory runs as it is.
#include <string>
#include <string_view>

namespace rp {

const std::string& dataDir();
// --data DIR: used as it is, whether or not it holds anything (a missing scene says so).
void setDataDir(std::string dir);
// dataDir() + "/" + sub
std::string dataPath(std::string_view sub);

// A folder of the user's by the XDG base directory rules: $VAR when it holds an absolute path
// (a relative one is ignored, as the rules say), else HOME/`underHome`, with HOME from the
// environment when it is an absolute path and from the password database otherwise. Empty,
// with `why` saying so, when neither gives a sound folder: the caller refuses rather than
// make the folder in the working directory or at the root.
std::string userDir(const char* var, const char* underHome, std::string& why);

}  // namespace rp
