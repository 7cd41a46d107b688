#include "bike/touch_controls.h"

#include "engine/input.h"
#include "engine/ui.h"

namespace rp {

void TouchControls::Reflect(ClassBuilder<TouchControls>& c) { c.state("shown", &TouchControls::shown); }
RP_COMPONENT(TouchControls)

void TouchControls::Update() {
    Input::Source last = Input::lastSource();
    // Before anything is used the buttons show: a phone's player sees them at once.
    shown = last == Input::Source::None || last == Input::Source::Touch;
    auto* group = go().GetComponent<CanvasGroup>();
    if (!group) group = go().AddComponent<CanvasGroup>();
    group->alpha = shown ? 1.0f : 0.0f;
    group->blocksRaycasts = shown;
    group->interactable = shown;
}

}  // namespace rp
