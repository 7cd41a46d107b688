// Pointer state and routing: which widget a press, a release or a drag reaches.
#include <cassert>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "engine/input.h"
#include "engine/process_reset.h"
#include "backends/ui/ui_internal.h"
#include "backends/ui/ui_module.h"

namespace rp {

// ---- pointer state -----------------------------------------------------------------------

namespace pointer {
namespace {
// The writable state stays private to this source; the rest of the program reads it through
// state(). As a function-local static it is built on first use, so start-up code may reach it in
// any order.
State& mut() {
    static State s;
    return s;
}
}  // namespace
const State& state() { return mut(); }
// Without a running engine the frame reads as 0, so presses can still be recorded.
long currentFrame() {
    Engine* e = Engine::tryCurrent();
    return e ? e->frameCount() : 0;
}
}  // namespace pointer

namespace ui {
namespace {

// The press under way, as far as the widgets know it.
struct Router {
    bool pressing = false;
    bool dragging = false;
    Ref<GameObject> pressHit;
    Ref<Component> clickTarget;  // what the press would click
    // Chosen once, when the press turns into a drag, and kept until the press ends.
    Ref<EventTrigger> dragTarget;
    PointerLayer* layer = nullptr;  // the layer that took the press, if one did
    Vec2 pressPos{0.0f};
    Vec2 lastPos{0.0f};
};
Router& router() {
    static Router r;
    return r;
}

// A fresh process has no pointer and no press under way, and the GUI's starting style.
[[maybe_unused]] const bool kResetRegistered = addProcessReset([] {
    resetPointer();
    GUI::resetStyle();
});

// A press a layer took is forgotten with the layer.
[[maybe_unused]] const bool kForgetsRemovedLayers = [] {
    setPointerLayerRemoved([](PointerLayer* layer) {
        // Without this a later move or release would go through a dangling layer pointer.
        if (router().layer == layer) router() = Router{};
    });
    return true;
}();

// The nearest enabled handler wins, going up from the object itself. A button that is not
// interactable still counts, so it stops the search and its parents are not asked. A null object
// gives null.
Component* clickHandlerOf(GameObject* o) {
    for (; o; o = o->parent()) {
        for (auto& c : o->components()) {
            if (!c->enabled()) continue;
            if (componentAs<Button>(c.get()) || componentAs<Toggle>(c.get())) return c.get();
            if (auto* t = componentAs<EventTrigger>(c.get()); t && t->handles(EventTrigger::Type::PointerClick))
                return c.get();
        }
    }
    return nullptr;
}

// Each event type is looked up on its own, so one press may reach a child for PointerDown and a
// parent for PointerClick.
EventTrigger* triggerFor(GameObject* o, EventTrigger::Type type) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* t = componentAs<EventTrigger>(c.get()); t && t->enabled() && t->handles(type)) return t;
    return nullptr;
}

void fire(GameObject* from, EventTrigger::Type type, const PointerEvent& e) {
    if (auto* t = triggerFor(from, type)) t->fire(type, e);
}

void deliverClick(Component* c, Vec2 pos) {
    if (auto* b = componentAs<Button>(c)) {
        b->Press();
    } else if (auto* t = componentAs<Toggle>(c)) {
        t->Press();
    } else if (auto* et = componentAs<EventTrigger>(c)) {
        PointerEvent e;
        e.position = pos;
        e.pressPosition = router().pressPos;
        et->fire(EventTrigger::Type::PointerClick, e);
    }
}

}  // namespace

// Ends the press without PointerUp or a click. A drag that had begun still gets its EndDrag, at
// the last position seen, so its handler can finish. The public pointer state is left alone.
void cancelPress() {
    auto& r = router();
    if (r.dragging)
        if (EventTrigger* t = r.dragTarget.get()) {
            PointerEvent e;
            e.position = r.lastPos;
            e.pressPosition = r.pressPos;
            t->fire(EventTrigger::Type::EndDrag, e);
        }
    r = Router{};
}

bool pressUnderWay() { return router().pressing; }

// Layers are asked from the back of the list, so the one added last wins. An empty answer from
// at() means the layer does not cover the point, and what is then left untouched.
PointerLayer* layerTaking(Vec2 px, std::string* what) {
    auto& ls = pointerLayers();
    for (auto it = ls.rbegin(); it != ls.rend(); ++it) {
        std::string w = (*it)->at(px);
        if (w.empty()) continue;
        if (what) *what = std::move(w);
        return *it;
    }
    return nullptr;
}

Component* pressedClickTarget() { return router().clickTarget.get(); }

// Each later hit replaces the earlier one, so the result is the last object visited: this relies
// on walkAll going in drawing order.
GameObject* raycast(Vec2 px) {
    GameObject* top = nullptr;
    walkAll([&](GameObject& o, const Frame& f, float) {
        if (!ownBlocksRaycasts(o)) return false;  // the whole subtree lets the pointer through
        if (isRaycastTarget(o) && f.rect.contains(px)) top = &o;
        return true;
    });
    return top;
}

// Only the topmost object and its parents are considered: a raycast target without a handler hides
// a button lying under it, unless that button is its ancestor.
Component* clickTargetAt(Vec2 px) { return clickHandlerOf(raycast(px)); }

void pointerDown(Vec2 px) {
    auto& p = pointer::mut();
    long now = pointer::currentFrame();
    p.position = px;
    p.known = true;
    p.down = true;
    p.pressFrame = now;
    p.pressPosition = px;

    auto& r = router();
    if (r.pressing) cancelPress();  // a second press without a release (a lost event)
    p.pressTaken = false;
    if (PointerLayer* layer = layerTaking(px)) {
        // Drawn above everything: nothing below hears of this press.
        p.pressTaken = true;
        r.pressing = true;
        r.layer = layer;
        r.pressPos = px;
        r.lastPos = px;
        return;
    }
    // The pointer state above is already recorded, but the router stays idle, so the matching move
    // and release reach no widget.
    if (Input::blocked()) return;
    GameObject* hit = raycast(px);
    r.pressing = true;
    r.pressHit = hit;
    // The router is filled before PointerDown fires, so a handler that cancels the press finds it
    // complete, and nothing here writes to it afterwards.
    r.clickTarget = clickHandlerOf(hit);
    r.pressPos = px;
    r.lastPos = px;
    PointerEvent e;
    e.position = px;
    e.pressPosition = px;
    fire(hit, EventTrigger::Type::PointerDown, e);
}

void pointerMove(Vec2 px) {
    auto& p = pointer::mut();
    p.position = px;
    p.known = true;
    auto& r = router();
    // A move with no press just updates the position.
    if (!r.pressing) return;
    if (r.layer) {
        if (glm::length(px - r.pressPos) > kDragThreshold) r.dragging = true;  // a swipe, not a tap
        r.lastPos = px;
        return;
    }
    if (Input::blocked()) {
        cancelPress();
        return;
    }
    PointerEvent e;
    e.position = px;
    e.delta = px - r.lastPos;
    e.pressPosition = r.pressPos;
    // Measured from the press, not from the last move, so many small steps add up to a drag. Once
    // set, dragging holds even if the pointer comes back.
    if (!r.dragging && glm::length(px - r.pressPos) > kDragThreshold) {
        r.dragging = true;
        r.clickTarget = nullptr;  // a drag is not a click
        GameObject* from = r.pressHit.get();
        // One trigger gets the whole drag: the nearest that handles BeginDrag, else Drag, else
        // EndDrag. If a child handles Drag and its parent BeginDrag, the parent is chosen.
        r.dragTarget = triggerFor(from, EventTrigger::Type::BeginDrag);
        if (!r.dragTarget) r.dragTarget = triggerFor(from, EventTrigger::Type::Drag);
        if (!r.dragTarget) r.dragTarget = triggerFor(from, EventTrigger::Type::EndDrag);
        if (EventTrigger* t = r.dragTarget.get()) {
            PointerEvent b = e;
            // The drag begins where the press was. For a press at (100, 100) and a first move to
            // (200, 100) past the threshold, BeginDrag reports (100, 100) with no delta, then Drag
            // reports (200, 100) with delta (100, 0).
            b.position = r.pressPos;
            b.delta = Vec2(0.0f);
            t->fire(EventTrigger::Type::BeginDrag, b);
        }
    }
    // Read again from the router, since the BeginDrag handler may have cancelled the press.
    if (r.dragging)
        if (EventTrigger* t = r.dragTarget.get()) t->fire(EventTrigger::Type::Drag, e);
    r.lastPos = px;
}

void pointerUp(Vec2 px) {
    auto& p = pointer::mut();
    long now = pointer::currentFrame();
    // A release at a new place counts as a move first, so a jump past the threshold ends as a drag
    // and not as a click.
    if (p.known && p.position != px) pointerMove(px);
    p.position = px;
    p.known = true;
    p.down = false;
    p.releaseFrame = now;
    p.releasePosition = px;

    auto& r = router();
    if (!r.pressing) return;
    if (r.layer) {
        // The router is cleared before the layer is called, so a click that removes the layer or
        // starts another press finds no old press in the way.
        Router done = r;
        r = Router{};
        if (!done.dragging) done.layer->click(done.pressPos, px);
        return;
    }
    if (Input::blocked()) {
        cancelPress();
        return;
    }
    Router done = r;
    r = Router{};
    PointerEvent e;
    e.position = px;
    e.pressPosition = done.pressPos;
    if (done.dragging) {
        if (EventTrigger* t = done.dragTarget.get()) t->fire(EventTrigger::Type::EndDrag, e);
    }
    // PointerUp goes to what was pressed, even when the release lands elsewhere, and comes after
    // EndDrag.
    fire(done.pressHit.get(), EventTrigger::Type::PointerUp, e);
    // Handlers are compared, not the objects hit: pressing a button's label and releasing on its
    // icon still clicks. A drag has already cleared the target.
    if (Component* c = done.clickTarget.get(); c && clickTargetAt(px) == c) deliverClick(c, px);
}

namespace {

// Fingers on a touch screen: the first one down is the pointer; the others press, release
// and click what they landed on, without drags.
struct Touches {
    std::optional<long> primary;
    std::map<long, Ref<GameObject>> others;  // finger -> what it pressed
};
Touches& touches() {
    static Touches t;
    return t;
}

}  // namespace

// The primary finger keeps its role until it lifts, and no other is promoted: if 1 lifts while 2
// is held, 2 stays secondary and the next finger down becomes the pointer.
void touchDown(long finger, Vec2 px) {
    auto& t = touches();
    if (!t.primary) {
        t.primary = finger;
        pointerDown(px);
        return;
    }
    // What is drawn above the widgets (an ad) answers the pointer only.
    if (layerTaking(px) || Input::blocked()) return;
    GameObject* hit = raycast(px);
    // Kept even when nothing was hit; the release then finds no handler and does nothing.
    t.others[finger] = hit;
    PointerEvent e;
    e.position = px;
    e.pressPosition = px;
    fire(hit, EventTrigger::Type::PointerDown, e);
}

void touchMove(long finger, Vec2 px) {
    if (touches().primary == finger) pointerMove(px);
}

void touchUp(long finger, Vec2 px) {
    auto& t = touches();
    if (t.primary == finger) {
        t.primary.reset();
        pointerUp(px);
        return;
    }
    auto it = t.others.find(finger);
    if (it == t.others.end()) return;
    // Copied out before the erase, which destroys the map's entry.
    Ref<GameObject> pressed = it->second;
    t.others.erase(it);
    PointerEvent e;
    e.position = px;
    e.pressPosition = px;
    fire(pressed.get(), EventTrigger::Type::PointerUp, e);
    // The pause button tapped with one thumb while the other holds the throttle.
    if (Input::blocked()) return;
    // The handler is looked up at the release, and distance does not matter: a finger that slides
    // away and returns to the same widget still clicks.
    if (Component* c = clickHandlerOf(pressed.get()); c && clickTargetAt(px) == c) deliverClick(c, px);
}

// Drops everything without telling the widgets: unlike cancelPress, no EndDrag is fired.
void resetPointer() {
    pointer::mut() = pointer::State{};
    router() = Router{};
    touches() = Touches{};
    resetFocus();
}

std::string layerAt(Vec2 px) {
    std::string what;
    layerTaking(px, &what);
    return what;
}

// An empty answer means a click at the object's centre would reach it. Otherwise the first
// obstacle is named, from the object's own state outwards to what covers it.
std::string whyNotClickable(GameObject& obj) {
    std::string name = obj.path();
    if (obj.destroyed()) return name + " is destroyed";
    if (!obj.activeInHierarchy()) return name + " is not active in the hierarchy";
    Component* target = obj.GetComponent<Button>();
    if (!target) target = obj.GetComponent<Toggle>();
    if (!target) return name + " has no Button";
    bool interactable = false;
    if (auto* b = componentAs<Button>(target)) interactable = b->isInteractable();
    if (auto* t = componentAs<Toggle>(target)) interactable = t->isInteractable();
    if (!interactable) return name + " is not interactable";
    if (Input::blocked()) return name + " is covered by a full-screen ad";
    if (!blocksRaycasts(obj)) return name + " does not take the pointer (a CanvasGroup lets it through)";
    Rect rc = screenRect(obj);
    if (rc.w <= 0.0f || rc.h <= 0.0f) return name + " has an empty rectangle";
    Vec2 c = rc.center();
    Rect screen = rootFrame().rect;
    if (!screen.contains(c)) return name + " is off screen";
    // Layers are asked before the widgets, as in pointerDown, because raycast knows nothing of
    // them.
    if (std::string over = layerAt(c); !over.empty()) return name + " is covered by " + over;
    if (clickTargetAt(c) != target) {
        GameObject* top = raycast(c);
        return name + " is covered by " + (top ? top->path() : std::string("nothing"));
    }
    return {};
}

}  // namespace ui

}  // namespace rp
