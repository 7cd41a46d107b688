/*
 * Gives the menu screens their click sounds, looking the source up afresh on each call.
 */
#include "menus/menu_util.h"

#include "engine/audio.h"

namespace menus {

void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip) {
    if (auto* src = owner.GetComponent<rp::AudioSource>()) src->PlayOneShot(clip);
}

}  // namespace menus
