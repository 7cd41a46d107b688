/*
 * Puts process-wide state back to its starting values: first the engine's own parts by direct
 * calls, then the functions registered from elsewhere, in the order they were added.
 */
#include "engine/process_reset.h"

#include <vector>

#include "engine/audio.h"
#include "engine/device.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/particles.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/settings.h"

namespace rp {
namespace {
// Built on first use, since addProcessReset may run from another .cpp's static initialiser, before
// a namespace-scope vector here would be sure to exist.
std::vector<void (*)()>& registered() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

bool addProcessReset(void (*reset)()) {
    registered().push_back(reset);
    return true;
}

void resetProcessState() {
    PlayerPrefs::setStore(nullptr);
    PlayerPrefs::DeleteAll();
    Input::reset();
    clearPlayedSounds();
    AudioListener::setVolume(1.0f);
    AudioMix::loadSaved();  // the store is empty by now: the default volumes
    AudioMix::setSuspended(false);
    Music::play("");
    Particles::clear();
    SkidMarks::clear();
    headlessDevice() = HeadlessDevice{};
    Settings::reset();
    graphics::reset();
    Random::seed(Random::kDefaultSeed);
    for (auto reset : registered()) reset();
}

}  // namespace rp
