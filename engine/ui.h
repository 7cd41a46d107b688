#pragma once
// User-interface widgets on a screen-space canvas. These components hold the widgets' state
// and behaviour; the UI module lays them out, draws them and routes the pointer to them.
//
// Layout: every widget object may carry a RectTransform. Its rectangle is given in a
// reference canvas of 1280 × 720 units (origin top left, y down) by anchors (fractions of
// the parent's rectangle) plus offsets, and scales with the screen: one reference unit is
// screen height / 720 pixels, so the canvas keeps its height and stretches or narrows its
// width to the screen's shape, and stretched anchors follow. An object with a RectTransform
// is also moved by its local position (reference units, +y up as in the world) and scaled
// about its centre by its local scale, which is how animators move and pop dialogs; an
// object without one covers its parent's rectangle.
//
// Drawing follows hierarchy order (later siblings on top); only objects active in the
// hierarchy draw or take the pointer. The pointer hits the top-most raycast target (an
// Image or RawImage with raycastTarget, a Button, Toggle or EventTrigger, a Text with
// raycastTarget) and goes to the nearest Button, Toggle or EventTrigger at or above it.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace rp {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class RectTransform : public Component {
public:
    static void Reflect(ClassBuilder<RectTransform>& c);
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle, (0, 0) top left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50.0f, -15.0f};  // reference units added to the anchored corners
    Vec2 offsetMax{50.0f, 15.0f};
    // The rectangle in screen pixels, as laid out by the last frame (computed on demand).
    Rect screenRect() const;
};

// A filled rectangle (a panel or an image), optionally textured.
class Image : public Component {
public:
    static void Reflect(ClassBuilder<Image>& c);
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TextureRef sprite;
    float cornerRadius = 0.0f;
    bool raycastTarget = true;  // blocks the pointer
};

class Text : public Component {
public:
    static void Reflect(ClassBuilder<Text>& c);
    std::string text;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 28.0f;  // reference units
    int alignment = 1;       // 0 left, 1 centre, 2 right
    bool bold = false;
    bool shadow = false;          // a soft drop shadow for labels over busy backgrounds
    bool raycastTarget = false;   // labels let the pointer through to what lies under them
};

class Button : public Component {
public:
    static void Reflect(ClassBuilder<Button>& c);
    bool interactable = true;
    // Where the keys' focus starts on its screen or dialog: the highest among the buttons the
    // keys can reach (none above 0: the first one drawn).
    int focusOpening = 0;
    Vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 hoverColor{0.9f, 0.9f, 0.9f, 1.0f};
    Vec4 pressedColor{0.7f, 0.7f, 0.7f, 1.0f};
    EventList onClick;
    // What a pointer release over the button does.
    void Press();
    // Its own flag, the component enabled and no CanvasGroup above it switching it off.
    bool isInteractable() const;
    // The tint for the pointer's state over it (set by the UI module every frame).
    Vec4 currentColor() const;
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    void setPointerState(bool hovered, bool pressed) {
        hovered_ = hovered;
        pressed_ = pressed;
    }
    Vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

// A progress bar; its range is set in the scene and the value is held within it.
class ProgressBar : public Component {
public:
    static void Reflect(ClassBuilder<ProgressBar>& c);
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float value() const { return value_; }
    // Held within the range (either way round); a value that is not a number reads as the minimum.
    void setValue(float v);
    // 0 at the minimum, 1 at the maximum; 0 for an empty range.
    float normalizedValue() const;
    Vec4 fillColor{0.2f, 0.8f, 0.3f, 1.0f};
    Vec4 backColor{0.1f, 0.1f, 0.1f, 0.8f};
    float cornerRadius = 8.0f;  // reference units

private:
    float value_ = 0.0f;
};

class Toggle : public Component {
public:
    static void Reflect(ClassBuilder<Toggle>& c);
    bool isOn() const { return isOn_; }
    // Sets the state; a change runs onValueChanged.
    void setIsOn(bool on);
    bool interactable = true;
    EventList onValueChanged;
    // A pointer click: flips the state when interactable.
    void Press();
    bool isInteractable() const;
    Vec4 onColor{0.22f, 0.74f, 0.36f, 1.0f};
    Vec4 offColor{0.35f, 0.37f, 0.42f, 1.0f};
    Vec4 knobColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    bool isOn_ = true;
};

class RawImage : public Component {
public:
    static void Reflect(ClassBuilder<RawImage>& c);
    TextureRef texture;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float cornerRadius = 0.0f;
    bool raycastTarget = true;
};

// Fades a subtree and decides whether it takes the pointer.
class CanvasGroup : public Component {
public:
    static void Reflect(ClassBuilder<CanvasGroup>& c);
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool interactable = true;
};

struct PointerEvent {
    Vec2 position{0.0f};       // screen pixels, origin top left
    Vec2 delta{0.0f};          // movement since the previous event of this press
    Vec2 pressPosition{0.0f};  // where the press began
};

// Code appends entries to react to drags that begin on this object's widget.
class EventTrigger : public Component {
public:
    static void Reflect(ClassBuilder<EventTrigger>& c);
    enum class Type { BeginDrag, Drag, EndDrag, PointerDown, PointerUp, PointerClick };
    void add(Type t, std::function<void(const PointerEvent&)> fn);
    void fire(Type t, const PointerEvent& e);
    bool handles(Type t) const;

private:
    std::vector<std::pair<Type, std::function<void(const PointerEvent&)>>> entries_;
};

// Canvas layout, usable with or without the UI module (computed from the current screen size).
namespace ui {
inline constexpr float kReferenceWidth = 1280.0f;
inline constexpr float kReferenceHeight = 720.0f;
// Screen pixels per reference unit.
float canvasScale();
// The object's rectangle in screen pixels and its pixels per reference unit (x, y), after
// its ancestors' anchors, offsets, positions and scales.
struct Frame {
    Rect rect;
    Vec2 unit{1.0f};
};
Frame layout(const GameObject& obj);
// The whole screen, and one object's frame inside its parent's (walks that go down the
// hierarchy use these instead of layout(), which climbs to the root every time).
Frame rootFrame();
Frame childFrame(const Frame& parent, const GameObject& obj);
// The fade of the object's own CanvasGroups and animators (alpha() multiplies these up).
float ownAlpha(const GameObject& obj);
// False when the object's own CanvasGroup lets the pointer through its subtree, or its
// Animator is playing the leaving animation.
bool ownBlocksRaycasts(const GameObject& obj);
Rect screenRect(const GameObject& obj);
// The product of the CanvasGroup alphas at and above the object (and of animators' fades).
float alpha(const GameObject& obj);
// False when a CanvasGroup at or above the object has blocksRaycasts off.
bool blocksRaycasts(const GameObject& obj);
// False when a CanvasGroup at or above the object has interactable off.
bool groupsInteractable(const GameObject& obj);
// Whether the object itself is something the pointer can hit (see the top of this file).
bool isRaycastTarget(const GameObject& obj);
}  // namespace ui

}  // namespace rp
