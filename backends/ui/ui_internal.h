#pragma once
// What the UI module's parts share (platform .cpp files only):
//   ui_pointer.cpp        pointer state and routing: presses, clicks, drags, hit tests
//   ui_draw.cpp           drawing the widgets and the GUI buttons into ImGui's draw lists
//   ui_module.cpp         the module: ImGui's context, the window's events, the frame hooks
//   ui_click_command.cpp  the automation's click command
//   ui_painter.cpp        the overlay painter the simulated SDKs draw with
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "backends/ui/drawn_widget.h"
#include "engine/pointer_layer.h"

struct ImDrawList;
struct ImFont;

namespace rp::overlay {
class Painter;
}

namespace rp::ui {

// The overlay painter on ImGui (ui_painter.cpp), registered while the UI module runs.
overlay::Painter& imguiPainter();

inline bool alive(const GameObject& o) { return o.activeInHierarchy() && !o.destroyed(); }

// Walks the drawn objects (active scene, then persistent objects) in hierarchy order with
// each one's frame and alpha; `visit` returns false to skip an object's subtree.
template <class Fn>
void walk(GameObject& obj, const Frame& parent, float parentAlpha, Fn& visit) {
    if (!alive(obj)) return;
    Frame f = childFrame(parent, obj);
    float a = parentAlpha * ownAlpha(obj);
    if (!visit(obj, f, a)) return;
    // By index: a handler run from a visit must not invalidate the walk.
    for (size_t i = 0; i < obj.childCount(); ++i)
        if (GameObject* c = obj.child(i)) walk(*c, f, a, visit);
}

template <class Fn>
void walkAll(Fn visit) {
    Engine* e = Engine::tryCurrent();
    if (!e) return;
    Frame root = rootFrame();
    if (Scene* s = e->activeScene())
        for (size_t i = 0; i < s->roots().size(); ++i) walk(*s->roots()[i], root, 1.0f, visit);
    Scene& p = e->persistentScene();
    for (size_t i = 0; i < p.roots().size(); ++i) walk(*p.roots()[i], root, 1.0f, visit);
}

// ---- the press under way (ui_pointer.cpp)

bool pressUnderWay();
// The pointer layers, the latest added last, and the top-most one that takes a press at the
// point, with what it shows there.
PointerLayer* layerTaking(Vec2 px, std::string* what = nullptr);
// What the press under way would click, or nullptr.
Component* pressedClickTarget();
// Ends a press without a click: a drag under way is told it ended.
void cancelPress();

// ---- drawing (ui_draw.cpp)

// What lastDrawn() wrote down last.
std::vector<DrawnWidget>& drawn();
// The widgets of the loaded scenes in hierarchy order, then the latest GUI pass's buttons.
// Without a draw list (headless) the widgets are only told where the pointer is.
void drawWidgets(ImDrawList* dl, ImFont* regular, ImFont* bold);
void drawGuiButtons(ImDrawList* dl, ImFont* regular, ImFont* bold);

}  // namespace rp::ui
