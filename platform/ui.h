#pragma once
// User-interface widgets on a screen-space canvas. These components hold the widgets' state
// and behaviour; the UI module lays them out, draws them and routes the pointer to them.
//
// Layout: every widget object may carry a RectTransform. Its rectangle is given in a
// reference canvas of 1280 × 720 units (origin top left, y down) by anchors (fractions of
// the parent's rectangle) plus offsets, and scales with the screen.
#include <functional>
#include <string>

#include "platform/engine.h"

namespace rp {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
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
};

class Button : public Component {
public:
    static void Reflect(ClassBuilder<Button>& c);
    bool interactable = true;
    Vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 hoverColor{0.9f, 0.9f, 0.9f, 1.0f};
    Vec4 pressedColor{0.7f, 0.7f, 0.7f, 1.0f};
    EventList onClick;
    // What a pointer release over the button does.
    void Press();
};

// A progress bar; its range is set in the scene and the value is held within it.
class ProgressBar : public Component {
public:
    static void Reflect(ClassBuilder<ProgressBar>& c);
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float value() const { return value_; }
    void setValue(float v);
    Vec4 fillColor{0.2f, 0.8f, 0.3f, 1.0f};
    Vec4 backColor{0.1f, 0.1f, 0.1f, 0.8f};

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

private:
    bool isOn_ = true;
};

class RawImage : public Component {
public:
    static void Reflect(ClassBuilder<RawImage>& c);
    TextureRef texture;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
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
    Vec2 position{0.0f};
    Vec2 delta{0.0f};
};

// Code appends entries to react to drags that begin on this object's widget.
class EventTrigger : public Component {
public:
    static void Reflect(ClassBuilder<EventTrigger>& c);
    enum class Type { BeginDrag, Drag, EndDrag, PointerDown, PointerUp, PointerClick };
    void add(Type t, std::function<void(const PointerEvent&)> fn);
    void fire(Type t, const PointerEvent& e);

private:
    std::vector<std::pair<Type, std::function<void(const PointerEvent&)>>> entries_;
};

}  // namespace rp
