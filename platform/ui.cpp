/*
 * Binds the widgets' data members to names for reflection and holds the small behaviours that go
 * with them. Button and Toggle pass a press or a change on to their event lists, ProgressBar keeps
 * its value in range, and EventTrigger runs the stored callbacks of one type. Layout, drawing and
 * pointer routing are not done here.
 */
#include "platform/ui.h"

#include <algorithm>

namespace rp {

void RectTransform::Reflect(ClassBuilder<RectTransform>& c) {
    c.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("offsetMin", &RectTransform::offsetMin)
        .field("offsetMax", &RectTransform::offsetMax);
}
RP_COMPONENT(RectTransform)

void Image::Reflect(ClassBuilder<Image>& c) {
    c.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("cornerRadius", &Image::cornerRadius)
        .field("raycastTarget", &Image::raycastTarget);
}
RP_COMPONENT(Image)

void Text::Reflect(ClassBuilder<Text>& c) {
    c.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold);
}
RP_COMPONENT(Text)

void Button::Reflect(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("hoverColor", &Button::hoverColor)
        .field("pressedColor", &Button::pressedColor)
        .field("onClick", &Button::onClick)
        .method("Press", &Button::Press);
}
RP_COMPONENT(Button)

void Button::Press() {
    // A press on a button that is switched off or inactive is dropped here, so callers may call
    // Press without checking first.
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void ProgressBar::Reflect(ClassBuilder<ProgressBar>& c) {
    // The binding points at value_ itself and knows nothing of the clamp in setValue.
    c.field("minValue", &ProgressBar::minValue)
        .field("maxValue", &ProgressBar::maxValue)
        .field("fillColor", &ProgressBar::fillColor)
        .field("backColor", &ProgressBar::backColor)
        .state("value", &ProgressBar::value_);
}
RP_COMPONENT(ProgressBar)

void ProgressBar::setValue(float v) { value_ = std::clamp(v, minValue, maxValue); }

void Toggle::Reflect(ClassBuilder<Toggle>& c) {
    // isOn is bound to the member, not to setIsOn, so this path does not involve onValueChanged.
    c.field("isOn", &Toggle::isOn_).field("interactable", &Toggle::interactable).field("onValueChanged", &Toggle::onValueChanged);
}
RP_COMPONENT(Toggle)

void Toggle::setIsOn(bool on) {
    // Setting the same state again runs no handlers, which also stops a handler that sets the
    // toggle to its current state from looping.
    if (isOn_ == on) return;
    // Stored before the handlers run, so they read the new state.
    isOn_ = on;
    onValueChanged.Invoke();
}

void RawImage::Reflect(ClassBuilder<RawImage>& c) {
    c.field("texture", &RawImage::texture).field("color", &RawImage::color);
}
RP_COMPONENT(RawImage)

void CanvasGroup::Reflect(ClassBuilder<CanvasGroup>& c) {
    c.field("alpha", &CanvasGroup::alpha)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("interactable", &CanvasGroup::interactable);
}
RP_COMPONENT(CanvasGroup)

void EventTrigger::Reflect(ClassBuilder<EventTrigger>&) {}
RP_COMPONENT(EventTrigger)

void EventTrigger::add(Type t, std::function<void(const PointerEvent&)> fn) { entries_.emplace_back(t, std::move(fn)); }

void EventTrigger::fire(Type t, const PointerEvent& e) {
    // A handler may call add, which can reallocate entries_ under the loop. Entries added that way
    // first run at the next fire.
    auto copy = entries_;
    for (auto& [type, fn] : copy)
        if (type == t) fn(e);
}

}  // namespace rp
