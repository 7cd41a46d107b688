/*
 * Puts the platform's global state back to its defaults in one call, then runs the reset functions
 * that game code registered through addProcessReset.
 */
#include "platform/process_state.h"

#include <vector>

#include "platform/ads_sim/dialog_plugin.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/effects/particles.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "platform/ui_module.h"

namespace rp {
namespace {
// A function-local static is built on first use, so static initialisers in other .cpp files can
// register before this file's own statics exist.
std::vector<void (*)()>& gameResets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

bool addProcessReset(void (*reset)()) {
    gameResets().push_back(reset);
    return true;
}

void resetProcessState() {
    PlayerPrefs::setStore(nullptr);
    PlayerPrefs::DeleteAll();
    Input::reset();
    ui::resetPointer();
    GUI::resetStyle();
    clearPlayedSounds();
    AudioListener::setVolume(1.0f);
    AudioMix::loadSaved();  // the store is empty by now: the default volumes
    AudioMix::setSuspended(false);
    Music::play("");
    Particles::clear();
    SkidMarks::clear();
    headlessDevice() = HeadlessDevice{};
    Settings::reset();
    DialogPlugin::get().reset();
    Random::seed(Random::kDefaultSeed);
    // Runs in registration order, after the platform's state is restored, so a game reset can set
    // platform values without having them overwritten here.
    for (auto reset : gameResets()) reset();
}

}  // namespace rp
