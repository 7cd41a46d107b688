/*
 * Puts process-wide state back to its starting values in one call: the engine's own parts first,
 * then the callbacks that game code registered, in the order they were added.
 */
#include "app/process_state.h"

#include <vector>

#include "sdks/dialog_plugin.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/particles.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "backends/ui/ui_module.h"

namespace rp {
namespace {
// The list is built on first use, so a static in another .cpp can register during start-up
// whichever file is initialised first.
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
    for (auto reset : gameResets()) reset();
}

}  // namespace rp
