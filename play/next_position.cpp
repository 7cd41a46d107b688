#include "play/next_position.h"

#include <limits>

#include "core/keys.h"
#include "engine/log.h"
#include "engine/prefs.h"

void NextPosition::Reflect(rp::ClassBuilder<NextPosition>&) {}
RP_COMPONENT(NextPosition)

void NextPosition::OnTriggerEnter(rp::GameObject&) {
    rp::log::line("Trigger Entered");
    go().SetActive(false);
    int passes = rp::PlayerPrefs::GetInt(keys::NextTarget);
    // A hand-edited count at the top of the range stays there instead of wrapping.
    if (passes < std::numeric_limits<int>::max()) ++passes;
    rp::PlayerPrefs::SetInt(keys::NextTarget, passes);
}
