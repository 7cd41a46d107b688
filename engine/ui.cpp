/*
 * Computes where widgets lie on screen, how faded they are and whether the pointer may reach them,
 * and carries out what buttons, toggles, bars and event triggers do. Layout starts from the whole
 * screen and narrows through each ancestor's frame, while fades and pointer rules climb the parent
 * chain. Nothing is cached between calls, so results follow the current fields and screen size.
 * Presses on a Button or Toggle pass the same group checks before their event lists run.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/device.h"

namespace rp {

namespace ui {

// Only the height counts: 1080 pixels give 1080 / 720 = 1.5, whatever the width. The fallback of 1
// covers a screen that has no height yet.
float canvasScale() {
    int h = Screen::height();
    return h > 0 ? static_cast<float>(h) / kReferenceHeight : 1.0f;
}

Frame rootFrame() {
    float s = canvasScale();
    Frame f;
    f.rect = {0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    f.unit = {s, s};
    return f;
}

// With a parent of 1920 × 1080 at 1.5 pixels per unit, the default anchors and offsets give x from
// 960 - 75 = 885 to 1035 and y from 517.5 to 562.5. A local scale of 2 then widens x to 810 to
// 1110 about the same centre. Without a RectTransform the parent's frame is passed on as it is, so
// the object's own position and scale have no effect here.
Frame childFrame(const Frame& parent, const GameObject& obj) {
    auto* rt = obj.GetComponent<RectTransform>();
    if (!rt) return parent;
    const Rect& p = parent.rect;
    Vec2 u = parent.unit;
    float x0 = p.x + p.w * rt->anchorMin.x + rt->offsetMin.x * u.x;
    float y0 = p.y + p.h * rt->anchorMin.y + rt->offsetMin.y * u.y;
    float x1 = p.x + p.w * rt->anchorMax.x + rt->offsetMax.x * u.x;
    float y1 = p.y + p.h * rt->anchorMax.y + rt->offsetMax.y * u.y;
    Vec3 lp = obj.localPosition();
    Vec3 ls = obj.localScale();
    // +y is up in the world, down on the screen.
    float cx = (x0 + x1) * 0.5f + lp.x * u.x, cy = (y0 + y1) * 0.5f - lp.y * u.y;
    // A corner dragged past its partner gives an empty rectangle, not a negative one.
    float hw = std::max(0.0f, (x1 - x0) * 0.5f * std::fabs(ls.x));
    // The absolute value gives a mirrored scale the same size as its positive twin.
    float hh = std::max(0.0f, (y1 - y0) * 0.5f * std::fabs(ls.y));
    Frame f;
    f.rect = {cx - hw, cy - hh, hw * 2.0f, hh * 2.0f};
    // The scale is handed down in the unit, so the offsets and positions of children grow with it:
    // 1.5 under a scale of 2 becomes 3.
    f.unit = {u.x * std::fabs(ls.x), u.y * std::fabs(ls.y)};
    return f;
}

// Recurses to the root first, then applies the frames on the way back down, since each one needs
// its parent's finished rectangle.
Frame layout(const GameObject& obj) { return childFrame(obj.parent() ? layout(*obj.parent()) : rootFrame(), obj); }

Rect screenRect(const GameObject& obj) { return layout(obj).rect; }

// Fades multiply: two enabled groups at 0.5 on one object give 0.25. Clamping each group's alpha
// keeps a value above 1 from undoing another group's fade. Disabled components are passed over.
float ownAlpha(const GameObject& obj) {
    float a = 1.0f;
    for (auto& c : obj.components()) {
        if (auto* g = componentAs<const CanvasGroup>(c.get()); g && g->enabled())
            a *= std::clamp(g->alpha, 0.0f, 1.0f);
        else if (auto* an = componentAs<const Animator>(c.get()); an && an->enabled())
            a *= an->fade();
    }
    return a;
}

float alpha(const GameObject& obj) {
    float a = 1.0f;
    for (const GameObject* o = &obj; o; o = o->parent()) a *= ownAlpha(*o);
    return a;
}

bool ownBlocksRaycasts(const GameObject& obj) {
    for (auto& c : obj.components()) {
        if (auto* g = componentAs<const CanvasGroup>(c.get()); g && g->enabled() && !g->blocksRaycasts)
            return false;
        // A dialog on its way out no longer takes the pointer: a click on what shows through
        // it reaches that, instead of being lost on the dialog for the rest of its fade.
        if (auto* an = componentAs<const Animator>(c.get()); an && an->enabled() && an->exiting()) return false;
    }
    return true;
}

// Since every ancestor is asked, a dialog whose Animator is exiting lets the pointer through its
// whole subtree, just as a CanvasGroup with blocksRaycasts off does.
bool blocksRaycasts(const GameObject& obj) {
    for (const GameObject* o = &obj; o; o = o->parent())
        if (!ownBlocksRaycasts(*o)) return false;
    return true;
}

// One enabled group that is switched off is enough; a nearer group with interactable on cannot
// override it.
bool groupsInteractable(const GameObject& obj) {
    for (const GameObject* o = &obj; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* g = componentAs<const CanvasGroup>(c.get()); g && g->enabled() && !g->interactable)
                return false;
    return true;
}

// One qualifying component suffices: an Image with raycastTarget off does not end the search, so a
// Button on the same object still makes it a target. A Button's interactable flag is not looked
// at, so a greyed-out button still counts as a target.
bool isRaycastTarget(const GameObject& obj) {
    for (auto& c : obj.components()) {
        if (!c->enabled()) continue;
        Component* p = c.get();
        if (auto* i = componentAs<Image>(p)) {
            if (i->raycastTarget) return true;
        } else if (auto* r = componentAs<RawImage>(p)) {
            if (r->raycastTarget) return true;
        } else if (auto* t = componentAs<Text>(p)) {
            if (t->raycastTarget) return true;
        } else if (componentAs<Button>(p) || componentAs<Toggle>(p) || componentAs<EventTrigger>(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace ui

Rect RectTransform::screenRect() const { return ui::screenRect(go()); }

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
        .field("bold", &Text::bold)
        .field("shadow", &Text::shadow)
        .field("raycastTarget", &Text::raycastTarget);
}
RP_COMPONENT(Text)

void Button::Reflect(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("focusOpening", &Button::focusOpening)
        .field("normalColor", &Button::normalColor)
        .field("hoverColor", &Button::hoverColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("onClick", &Button::onClick)
        .method("Press", &Button::Press);
}
RP_COMPONENT(Button)

void Button::Press() {
    // Checked here as well as in the tint, so a call from code is refused under the same
    // conditions as a click.
    if (!isInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

bool Button::isInteractable() const { return interactable && enabled() && ui::groupsInteractable(go()); }

// The order sets the precedence: disabled beats pressed, and pressed beats hovered, so a button
// held under the pointer shows pressedColor.
Vec4 Button::currentColor() const {
    if (!isInteractable()) return disabledColor;
    if (pressed_) return pressedColor;
    if (hovered_) return hoverColor;
    return normalColor;
}

// value_ is registered as the bare member, so this route does not go through the clamp in
// setValue.
void ProgressBar::Reflect(ClassBuilder<ProgressBar>& c) {
    c.field("minValue", &ProgressBar::minValue)
        .field("maxValue", &ProgressBar::maxValue)
        .field("fillColor", &ProgressBar::fillColor)
        .field("backColor", &ProgressBar::backColor)
        .field("cornerRadius", &ProgressBar::cornerRadius)
        .state("value", &ProgressBar::value_);
}
RP_COMPONENT(ProgressBar)

void ProgressBar::setValue(float v) {
    // A range written backwards in a scene still holds the value, and std::clamp with
    // lo > hi is undefined.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN is tested first because its comparisons are all false and std::clamp would hand it back
    // unchanged.
    value_ = std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// Also works for a backwards range: minimum 100, maximum 0 and value 25 give -75 / -100 = 0.75.
// The clamp covers a range that was changed after the value was set, as the limits are plain
// public fields.
float ProgressBar::normalizedValue() const {
    float span = maxValue - minValue;
    if (span == 0.0f || std::isnan(span)) return 0.0f;
    return std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

// isOn is registered as the bare member, so access by that route does not run onValueChanged.
void Toggle::Reflect(ClassBuilder<Toggle>& c) {
    c.field("isOn", &Toggle::isOn_)
        .field("interactable", &Toggle::interactable)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("onColor", &Toggle::onColor)
        .field("offColor", &Toggle::offColor)
        .field("knobColor", &Toggle::knobColor)
        .method("Press", &Toggle::Press);
}
RP_COMPONENT(Toggle)

void Toggle::setIsOn(bool on) {
    // Setting the same state again runs no event, so a handler that repeats the current state does
    // not call itself without end.
    if (isOn_ == on) return;
    // Stored before the event, so handlers that ask isOn see the new state.
    isOn_ = on;
    onValueChanged.Invoke();
}

bool Toggle::isInteractable() const { return interactable && enabled() && ui::groupsInteractable(go()); }

void Toggle::Press() {
    if (!isInteractable() || !isActiveAndEnabled()) return;
    setIsOn(!isOn_);
}

void RawImage::Reflect(ClassBuilder<RawImage>& c) {
    c.field("texture", &RawImage::texture)
        .field("color", &RawImage::color)
        .field("cornerRadius", &RawImage::cornerRadius)
        .field("raycastTarget", &RawImage::raycastTarget);
}
RP_COMPONENT(RawImage)

void CanvasGroup::Reflect(ClassBuilder<CanvasGroup>& c) {
    c.field("alpha", &CanvasGroup::alpha)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("interactable", &CanvasGroup::interactable);
}
RP_COMPONENT(CanvasGroup)

void EventTrigger::Reflect(ClassBuilder<EventTrigger>&) {}
// No fields are registered for it: its entries are callables, which code supplies through add.
RP_COMPONENT(EventTrigger)

void EventTrigger::add(Type t, std::function<void(const PointerEvent&)> fn) { entries_.emplace_back(t, std::move(fn)); }

void EventTrigger::fire(Type t, const PointerEvent& e) {
    // Handlers run from a copy, because one that calls add may make the vector reallocate under
    // the loop. An entry added during a fire first runs at the next one. Entries of the same type
    // run in the order they were added.
    auto copy = entries_;
    for (auto& [type, fn] : copy)
        if (type == t) fn(e);
}

bool EventTrigger::handles(Type t) const {
    return std::any_of(entries_.begin(), entries_.end(), [t](auto& en) { return en.first == t; });
}

}  // namespace rp
