#pragma once
// Drawing above everything else in the frame's GUI pass, for what stands in for another
// program's screens (the simulated ads, toasts and native dialogs): rectangles, lines, text
// and a plain dialog box. The UI backend implements it on its immediate-mode GUI and
// registers it while it runs; without it (no UI module) nothing is drawn. Pixels of the
// screen, origin top left, y down.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace rp::overlay {

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
inline constexpr Color rgba(int r, int g, int b, int a = 255) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(a)};
}

// One layer to draw on.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(Vec2 min, Vec2 max, Color c, float rounding = 0.0f) = 0;
    virtual void strokeRect(Vec2 min, Vec2 max, Color c, float rounding, float thickness) = 0;
    virtual void line(Vec2 a, Vec2 b, Color c, float thickness) = 0;
    // `size` in pixels; 0: the GUI's own text size.
    virtual void text(Vec2 at, float size, Color c, const std::string& text) = 0;
    virtual Vec2 measure(float size, const std::string& text) const = 0;
};

// A dialog box in the middle of the screen: a title bar, an optional icon line, the wrapped
// message and a row of buttons, left to right.
struct DialogBox {
    std::string title;
    std::string id;  // tells boxes with the same title apart
    std::string icon;
    std::string message;
    std::vector<std::string> buttons;
    Vec2 centre{0.0f};
    float width = 0.0f;
};

class Painter {
public:
    virtual ~Painter() = default;
    // True inside the frame's GUI pass (between the UI's guiBegin and its render).
    virtual bool drawing() const = 0;
    // Where the pointer is, as the GUI sees it.
    virtual Vec2 pointer() const = 0;
    // In front of everything drawn this frame.
    virtual Canvas& foreground() = 0;
    // A window over the whole screen, under the dialog boxes, with a background of that
    // opacity; `draw` paints in it up to the screen's edges.
    virtual void covering(const std::string& id, float backgroundAlpha, const std::function<void(Canvas&)>& draw) = 0;
    // Shows the box this frame; the index of the button pressed in this frame's pass, or -1.
    virtual int dialog(const DialogBox& box) = 0;
};

// The painter of this frame's GUI pass, or nullptr outside it.
Painter* painter();
// The UI backend, while it runs (nullptr when it goes).
void setPainter(Painter* p);

}  // namespace rp::overlay
