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

}  // namespace rp
