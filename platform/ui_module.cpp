/*
 * Routes the pointer to scene widgets, draws them and the immediate-mode buttons through Dear
 * ImGui, and offers a click command to the automation. SDL events are scaled to drawable pixels
 * and passed to ui::pointerDown, pointerMove and pointerUp, which update two shared records: the
 * raw pointer state and the router, which follows one press from start to end. Hit testing and
 * drawing use the same walk over the objects, so what is drawn last is also what is hit. In a
 * frame, guiBegin opens the ImGui frame and render fills and closes it; a render without an open
 * frame does nothing. Without a window all of this still runs, except the final upload to OpenGL.
 */
#include "platform/ui_module.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "platform/app_hooks.h"
#include "platform/automation.h"
#include "platform/device.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"

namespace rp {

// ---- pointer state -----------------------------------------------------------------------

namespace pointer {
namespace {
// The writable state, built on first use. Code outside gets the const view from state().
State& mut() {
    static State s;
    return s;
}
}  // namespace
const State& state() { return mut(); }
// Frame 0 stands in when no engine is running.
long currentFrame() {
    Engine* e = Engine::tryCurrent();
    return e ? e->frameCount() : 0;
}
}  // namespace pointer

namespace ui {
namespace {

// The press under way, as far as the widgets know it.
struct Router {
    // True from the press to its release or cancellation, even when the press hit no widget.
    bool pressing = false;
    // Set once the pointer has gone further than kDragThreshold from pressPos, and kept even if it
    // comes back.
    bool dragging = false;
    // Handlers can destroy objects in the middle of a press, so these are Refs, and the result of
    // get() is tested before use.
    Ref<GameObject> pressHit;
    Ref<Component> clickTarget;  // what the press would click
    // Chosen once, when the drag starts; the drag stays with it wherever the pointer goes.
    Ref<EventTrigger> dragTarget;
    // Fixed for the whole press: the drag threshold is measured from here, not from the last move.
    Vec2 pressPos{0.0f};
    // Where the previous event left the pointer; each move's delta is taken from it.
    Vec2 lastPos{0.0f};
};
Router& router() {
    static Router r;
    return r;
}

// Empty until setTextureResolver is called; until then images are drawn as plain rectangles.
TextureResolver& resolver() {
    static TextureResolver r;
    return r;
}

// A record of the last render, in drawing order: emptied when a render starts and when the module
// goes.
std::vector<DrawnWidget>& drawn() {
    static std::vector<DrawnWidget> d;
    return d;
}

bool alive(const GameObject& o) { return o.activeInHierarchy() && !o.destroyed(); }

// Walks the drawn objects (active scene, then persistent objects) in hierarchy order with
// each one's frame and alpha; `visit` returns false to skip an object's subtree.
template <class Fn>
void walk(GameObject& obj, const Frame& parent, float parentAlpha, Fn& visit) {
    // Drops the whole subtree, so the children of an inactive object are not visited either.
    if (!alive(obj)) return;
    Frame f = childFrame(parent, obj);
    // Alpha multiplies down the tree: an own alpha of 0.5 under a parent's 0.5 gives 0.25.
    float a = parentAlpha * ownAlpha(obj);
    if (!visit(obj, f, a)) return;
    // By index: a handler run from a visit must not invalidate the walk.
    for (size_t i = 0; i < obj.childCount(); ++i)
        if (GameObject* c = obj.child(i)) walk(*c, f, a, visit);
}

// The order matters to both users of the walk: a later visit is painted over an earlier one and
// wins the hit test.
template <class Fn>
void walkAll(Fn visit) {
    Engine* e = Engine::tryCurrent();
    if (!e) return;
    Frame root = rootFrame();
    if (Scene* s = e->activeScene())
        for (size_t i = 0; i < s->roots().size(); ++i) walk(*s->roots()[i], root, 1.0f, visit);
    // Persistent objects come second and therefore lie on top of the active scene.
    Scene& p = e->persistentScene();
    for (size_t i = 0; i < p.roots().size(); ++i) walk(*p.roots()[i], root, 1.0f, visit);
}

// Finds what a click on `o` would act on by climbing to the nearest ancestor, `o` included, with
// an enabled handler. This is how a click on a label inside a button reaches the button. A Button
// that is not interactable is still returned, so it swallows the click instead of passing it to
// something further up. Null in gives null out.
Component* clickHandlerOf(GameObject* o) {
    for (; o; o = o->parent()) {
        for (auto& c : o->components()) {
            if (!c->enabled()) continue;
            // On one object the first match in component order wins.
            if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Toggle*>(c.get())) return c.get();
            if (auto* t = dynamic_cast<EventTrigger*>(c.get()); t && t->handles(EventTrigger::Type::PointerClick))
                return c.get();
        }
    }
    return nullptr;
}

// Climbs like clickHandlerOf, but for one event type: a trigger without an entry for that type is
// passed over and the search goes on upwards.
EventTrigger* triggerFor(GameObject* o, EventTrigger::Type type) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* t = dynamic_cast<EventTrigger*>(c.get()); t && t->enabled() && t->handles(type)) return t;
    return nullptr;
}

// The event goes to one trigger at most; it does not bubble on to further ancestors.
void fire(GameObject* from, EventTrigger::Type type, const PointerEvent& e) {
    if (auto* t = triggerFor(from, type)) t->fire(type, e);
}

// Expects a component found by clickHandlerOf; the three casts cover the three kinds it can
// return.
void deliverClick(Component* c, Vec2 pos) {
    if (auto* b = dynamic_cast<Button*>(c)) {
        b->Press();
    } else if (auto* t = dynamic_cast<Toggle*>(c)) {
        t->Press();
    } else if (auto* et = dynamic_cast<EventTrigger*>(c)) {
        PointerEvent e;
        e.position = pos;
        e.pressPosition = router().pressPos;
        et->fire(EventTrigger::Type::PointerClick, e);
    }
}

// Ends a press without a click: a drag under way is told it ended.
void cancelPress() {
    // Used when a press is lost, covered or overtaken by a scene change. PointerUp is not sent,
    // and with no press under way this just resets a router that is already empty.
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

}  // namespace

// Keeps overwriting `top`, so the last hit in drawing order remains. Children are tested even
// where they stick out of their parent's rectangle, and null means that nothing there takes the
// pointer.
GameObject* raycast(Vec2 px) {
    GameObject* top = nullptr;
    walkAll([&](GameObject& o, const Frame& f, float) {
        if (!ownBlocksRaycasts(o)) return false;  // the whole subtree lets the pointer through
        if (isRaycastTarget(o) && f.rect.contains(px)) top = &o;
        return true;
    });
    return top;
}

Component* clickTargetAt(Vec2 px) { return clickHandlerOf(raycast(px)); }

void pointerDown(Vec2 px) {
    auto& p = pointer::mut();
    long now = pointer::currentFrame();
    // The raw state is updated before the check for a blocked screen, so it follows the device
    // even while the widgets are shut off.
    p.position = px;
    p.known = true;
    p.down = true;
    // guiBegin compares this with the current frame to show ImGui a press that was already
    // released within the frame.
    p.pressFrame = now;
    p.pressPosition = px;

    auto& r = router();
    if (r.pressing) cancelPress();  // a second press without a release (a lost event)
    // No press is opened, so the matching release finds `pressing` false and clicks nothing.
    if (Input::blocked()) return;
    GameObject* hit = raycast(px);
    r.pressing = true;
    r.pressHit = hit;
    // Settled at the press; pointerUp clicks only if the same component is under the release.
    r.clickTarget = clickHandlerOf(hit);
    r.pressPos = px;
    r.lastPos = px;
    PointerEvent e;
    e.position = px;
    e.pressPosition = px;
    // Sent last, so a handler that cancels or resets the press finds a complete router. A null hit
    // sends nothing.
    fire(hit, EventTrigger::Type::PointerDown, e);
}

void pointerMove(Vec2 px) {
    auto& p = pointer::mut();
    p.position = px;
    p.known = true;
    auto& r = router();
    // Without a press a move just updates the position, which hover drawing reads.
    if (!r.pressing) return;
    if (Input::blocked()) {
        cancelPress();
        return;
    }
    PointerEvent e;
    e.position = px;
    // The step since the previous event; the whole way so far is position minus pressPosition.
    e.delta = px - r.lastPos;
    e.pressPosition = r.pressPos;
    if (!r.dragging && glm::length(px - r.pressPos) > kDragThreshold) {
        r.dragging = true;
        r.clickTarget = nullptr;  // a drag is not a click
        GameObject* from = r.pressHit.get();
        // One trigger takes the whole drag: the nearest that handles BeginDrag, failing that Drag,
        // failing that EndDrag. Events of a type it has no entry for come to nothing in its fire.
        r.dragTarget = triggerFor(from, EventTrigger::Type::BeginDrag);
        if (!r.dragTarget) r.dragTarget = triggerFor(from, EventTrigger::Type::Drag);
        if (!r.dragTarget) r.dragTarget = triggerFor(from, EventTrigger::Type::EndDrag);
        if (EventTrigger* t = r.dragTarget.get()) {
            // The start is reported where the press was, with no movement, and the move that
            // crossed the threshold follows as the first Drag. A jump from (100, 100) to (130,
            // 100) that crosses it gives BeginDrag at (100, 100), then Drag at (130, 100) with
            // delta (30, 0).
            PointerEvent b = e;
            b.position = r.pressPos;
            b.delta = Vec2(0.0f);
            t->fire(EventTrigger::Type::BeginDrag, b);
        }
    }
    if (r.dragging)
        if (EventTrigger* t = r.dragTarget.get()) t->fire(EventTrigger::Type::Drag, e);
    // Advances below the threshold too, so steps made before the drag began do not appear in its
    // first delta.
    r.lastPos = px;
}

void pointerUp(Vec2 px) {
    auto& p = pointer::mut();
    long now = pointer::currentFrame();
    // A release can come at a place no move reported. Running the move first lets a long jump
    // count as a drag, so it does not end as a click.
    if (p.known && p.position != px) pointerMove(px);
    p.position = px;
    p.known = true;
    p.down = false;
    p.releaseFrame = now;
    p.releasePosition = px;

    auto& r = router();
    if (!r.pressing) return;
    if (Input::blocked()) {
        cancelPress();
        return;
    }
    // The router is cleared before any handler runs, so a handler that starts a new press or
    // unloads the scene does not meet the old one. The rest of this method works from the copy.
    Router done = r;
    r = Router{};
    PointerEvent e;
    e.position = px;
    e.pressPosition = done.pressPos;
    if (done.dragging) {
        if (EventTrigger* t = done.dragTarget.get()) t->fire(EventTrigger::Type::EndDrag, e);
    }
    // The order is EndDrag, PointerUp, then the click, and PointerUp goes to the object that was
    // pressed, not to the one under the release.
    fire(done.pressHit.get(), EventTrigger::Type::PointerUp, e);
    // The target is looked up again after those handlers: it may be gone, hidden or covered by
    // now. After a drag it is null, so there is no click.
    if (Component* c = done.clickTarget.get(); c && clickTargetAt(px) == c) deliverClick(c, px);
}

// Unlike cancelPress this tells no handler anything; it is for the start and end of the module.
void resetPointer() {
    pointer::mut() = pointer::State{};
    router() = Router{};
}

// Gives the first reason why a click at the object's centre would not reach it, or an empty string
// when it would. An object that has just an EventTrigger is refused, since a Button or Toggle is
// required. The rectangle is checked before its centre is used for the last two tests.
std::string whyNotClickable(GameObject& obj) {
    std::string name = obj.path();
    if (obj.destroyed()) return name + " is destroyed";
    if (!obj.activeInHierarchy()) return name + " is not active in the hierarchy";
    // With both on one object, the Button is the one tested.
    Component* target = obj.GetComponent<Button>();
    if (!target) target = obj.GetComponent<Toggle>();
    if (!target) return name + " has no Button";
    bool interactable = false;
    if (auto* b = dynamic_cast<Button*>(target)) interactable = b->isInteractable();
    if (auto* t = dynamic_cast<Toggle*>(target)) interactable = t->isInteractable();
    if (!interactable) return name + " is not interactable";
    if (Input::blocked()) return name + " is covered by a full-screen ad";
    if (!blocksRaycasts(obj)) return name + " does not take the pointer (a CanvasGroup lets it through)";
    Rect rc = screenRect(obj);
    if (rc.w <= 0.0f || rc.h <= 0.0f) return name + " has an empty rectangle";
    Vec2 c = rc.center();
    Rect screen = rootFrame().rect;
    if (!screen.contains(c)) return name + " is off screen";
    // Asks the same question a real press asks, so the button's own label lying on top does not
    // count as covering it.
    if (clickTargetAt(c) != target) {
        GameObject* top = raycast(c);
        // "nothing" appears when no raycast target lies at the centre, for example when the button
        // has no graphic that takes the pointer.
        return name + " is covered by " + (top ? top->path() : std::string("nothing"));
    }
    return {};
}

void setTextureResolver(TextureResolver r) { resolver() = std::move(r); }
const std::vector<DrawnWidget>& lastDrawn() { return drawn(); }

}  // namespace ui

// ---- drawing -------------------------------------------------------------------------------

namespace {

// Set by the constructor and cleared by the destructor; instance() returns null outside that span.
UIModule* gInstance = nullptr;

// The extra alpha is multiplied in before clamping and rounding: 0.9 times 0.5 is 0.45, which
// becomes 115 of 255.
ImU32 toColor(Vec4 c, float alpha = 1.0f) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}

ImVec2 iv(float x, float y) { return ImVec2(x, y); }

// Breaks `text` at its line breaks and wraps each line to `width` pixels (0: no wrapping).
std::vector<std::string> wrapLines(ImFont* font, float size, const std::string& text, float width) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        const char* b = line.c_str();
        const char* e = b + line.size();
        // Empty lines are kept, so "a\n\nb" gives three lines and a break at the end of the text
        // adds an empty one.
        if (width <= 0.0f || b == e) {
            out.push_back(line);
        } else {
            while (b < e) {
                // ImGui takes the scale relative to the baked font size here, not the size in
                // pixels.
                const char* cut = font->CalcWordWrapPositionA(size / font->FontSize, b, e, width);
                if (cut <= b) cut = b + 1;  // one glyph wider than the box: still make progress
                // The spaces at a wrap point are dropped from both pieces; otherwise centred and
                // right-aligned lines would be measured with blanks they do not show.
                std::string piece(b, cut);
                while (!piece.empty() && piece.back() == ' ') piece.pop_back();
                out.push_back(piece);
                b = cut;
                while (b < e && *b == ' ') ++b;
            }
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

void drawText(ImDrawList* dl, ImFont* font, float size, const std::string& text, Rect r, int align, ImU32 col,
              bool wrap, ImU32 shadow) {
    if (!font || text.empty() || size <= 0.0f) return;
    auto lines = wrapLines(font, size, text, wrap ? r.w : 0.0f);
    // Lines are 1.15 times the font size apart and the block is centred in the box. Two lines of
    // size 20 in a box 100 high at y = 0 take 46, so they start at 27 + 1.5 = 28.5 and 51.5. Text
    // taller than its box spills out equally above and below; nothing is clipped here.
    float lineH = size * 1.15f;
    float total = lineH * static_cast<float>(lines.size());
    float y = r.y + (r.h - total) * 0.5f + (lineH - size) * 0.5f;
    for (auto& line : lines) {
        ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line.c_str());
        float x = align == 0 ? r.x : align == 2 ? r.x + r.w - sz.x : r.x + (r.w - sz.x) * 0.5f;
        // A shadow colour of 0 means no shadow. The offset grows with the font, and the shadow is
        // drawn first so that the text covers it.
        if (shadow) dl->AddText(font, size, iv(x + size * 0.05f, y + size * 0.07f), shadow, line.c_str());
        dl->AddText(font, size, iv(x, y), col, line.c_str());
        y += lineH;
    }
}

Vec4 mul(Vec4 a, Vec4 b) { return a * b; }

}  // namespace

// The module's private state. ImGui works on one current context, so methods that use ImGui call
// useContext first.
struct UIModule::Impl {
    ImGuiContext* ctx = nullptr;
    ImFont* regular = nullptr;
    // The same font as `regular` when the bold file could not be loaded.
    ImFont* bold = nullptr;
    SDL_Window* window = nullptr;
    // True only while both ImGui backends, SDL and OpenGL, are running.
    bool renderer = false;
    // True between NewFrame in guiBegin and the Render that ends the frame.
    bool frameOpen = false;
    // What beginFrame saw last time, so that it reacts once when the screen becomes blocked.
    bool wasBlocked = false;
    WindowModule* host = nullptr;  // the window whose events we listen to
    // Has a meaning only while `host` is set.
    int listener = 0;

    void useContext() const { ImGui::SetCurrentContext(ctx); }
    void drawWidgets(ImDrawList* dl);
    void drawGuiButtons(ImDrawList* dl);
    void add(const GameObject& o, const char* kind, Rect r, Vec4 c) {
        ui::drawn().push_back({o.path(), kind, r, c});
    }
    void add(const std::string& path, const char* kind, Rect r, Vec4 c) { ui::drawn().push_back({path, kind, r, c}); }
};

void UIModule::Impl::drawWidgets(ImDrawList* dl) {
    Component* hover = nullptr;
    const auto& p = pointer::state();
    // Found once, before the walk, by the lookup that clicks use, so the widget that lights up is
    // the one a click would reach.
    if (p.known && !Input::blocked()) hover = ui::clickTargetAt(p.position);
    Component* pressing = ui::router().clickTarget.get();
    auto& resolve = ui::resolver();

    ui::walkAll([&](GameObject& o, const ui::Frame& f, float alpha) {
        const Rect& r = f.rect;
        float unit = f.unit.y;
        ImVec2 a = iv(r.x, r.y), b = iv(r.x + r.w, r.y + r.h);
        Button* button = o.GetComponent<Button>();
        if (button) {
            bool over = hover == button;
            // A button shows as pressed only while the pointer is over it and the press began on
            // it; sliding off releases the look, and sliding back restores it unless a drag has
            // begun.
            button->setPointerState(over, over && p.down && pressing == button);
        }
        // The button's colour tints the Images on its own object, not those of its children. A
        // disabled Button leaves them untinted.
        Vec4 tint = button && button->enabled() ? button->currentColor() : Vec4(1.0f);
        // Children inherit the zero alpha and draw nothing, but they are still visited so that
        // their buttons' pointer states stay current.
        if (alpha <= 0.0f) return true;

        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* img = dynamic_cast<Image*>(c.get())) {
                Vec4 col = mul(img->color, tint);
                // Half the shorter side is the largest radius that still makes sense, so a large
                // cornerRadius gives a pill shape.
                float round = std::min(img->cornerRadius * unit, std::min(r.w, r.h) * 0.5f);
                // 0 stands for no texture, whether none is set, no resolver exists or the resolver
                // returned none; a plain rectangle is drawn then.
                std::uintptr_t tex = (resolve && !img->sprite.empty()) ? resolve(img->sprite.name) : 0;
                if (tex)
                    dl->AddImageRounded(reinterpret_cast<ImTextureID>(tex), a, b, iv(0, 0), iv(1, 1), toColor(col, alpha),
                                        round);
                else
                    dl->AddRectFilled(a, b, toColor(col, alpha), round);
                add(o, "Image", r, Vec4(Vec3(col), col.a * alpha));
            } else if (auto* raw = dynamic_cast<RawImage*>(c.get())) {
                float round = std::min(raw->cornerRadius * unit, std::min(r.w, r.h) * 0.5f);
                std::uintptr_t tex = (resolve && !raw->texture.empty()) ? resolve(raw->texture.name) : 0;
                if (tex)
                    dl->AddImageRounded(reinterpret_cast<ImTextureID>(tex), a, b, iv(0, 0), iv(1, 1),
                                        toColor(raw->color, alpha), round);
                else
                    dl->AddRectFilled(a, b, toColor(raw->color, alpha), round);
                add(o, "RawImage", r, Vec4(Vec3(raw->color), raw->color.a * alpha));
            } else if (auto* bar = dynamic_cast<ProgressBar*>(c.get())) {
                float round = std::min(bar->cornerRadius * unit, std::min(r.w, r.h) * 0.5f);
                dl->AddRectFilled(a, b, toColor(bar->backColor, alpha), round);
                float k = bar->normalizedValue();
                if (k > 0.0f) {
                    // A sliver narrower than its rounding would draw as a blob: keep the
                    // fill at least as wide as its rounded ends.
                    float w = std::max(r.w * k, std::min(r.w, round * 2.0f));
                    dl->AddRectFilled(a, iv(r.x + w, r.y + r.h), toColor(bar->fillColor, alpha), round);
                }
                // Records the true share, not the widened fill. A bar 200 by 20 with rounding 10
                // at 2 percent is drawn 20 wide but recorded as 4.
                add(o, "ProgressBar", {r.x, r.y, r.w * k, r.h}, Vec4(Vec3(bar->fillColor), bar->fillColor.a * alpha));
            } else if (auto* tg = dynamic_cast<Toggle*>(c.get())) {
                // The switch keeps to the left of its rectangle and is at most 1.8 times as wide
                // as high: in a box 200 by 40 it is 72 wide. The pointer is still tested against
                // the full rectangle.
                float h = r.h, w = std::min(r.w, h * 1.8f);
                Vec4 track = tg->isOn() ? tg->onColor : tg->offColor;
                if (!tg->isInteractable()) track.a *= 0.5f;
                // Brightens by 12 percent, held at 1 so that light colours do not overflow.
                if (hover == tg) track = Vec4(glm::min(Vec3(track) * 1.12f, Vec3(1.0f)), track.a);
                dl->AddRectFilled(a, iv(r.x + w, r.y + h), toColor(track, alpha), h * 0.5f);
                // The knob leaves a rim of 9 percent of the height, but at least 2 pixels: at
                // height 40 the radius is 20 - 3.6 = 16.4.
                float rad = h * 0.5f - std::max(2.0f, h * 0.09f);
                float cx = tg->isOn() ? r.x + w - h * 0.5f : r.x + h * 0.5f;
                dl->AddCircleFilled(iv(cx + 1.0f, r.y + h * 0.5f + 2.0f), rad, toColor({0, 0, 0, 0.25f}, alpha), 24);
                dl->AddCircleFilled(iv(cx, r.y + h * 0.5f), rad, toColor(tg->knobColor, alpha), 24);
                add(o, "Toggle", {r.x, r.y, w, h}, Vec4(Vec3(track), track.a * alpha));
            }
        }
        // Done after the loop, so the text lies over the object's own image whatever the order of
        // its components.
        if (auto* t = o.GetComponent<Text>(); t && t->enabled()) {
            float size = t->fontSize * unit;
            // The shadow fades along with the text's own alpha and the inherited one.
            ImU32 shadow = t->shadow ? toColor({0, 0, 0, 0.45f * t->color.a}, alpha) : 0;
            drawText(dl, t->bold ? bold : regular, size, t->text, r, t->alignment, toColor(t->color, alpha), true, shadow);
            add(o, "Text", r, Vec4(Vec3(t->color), t->color.a * alpha));
        }
        return true;
    });
}

void UIModule::Impl::drawGuiButtons(ImDrawList* dl) {
    const auto& p = pointer::state();
    bool blocked = Input::blocked();
    // Draws from the records of the latest GUI pass, after the widgets and into the same list, so
    // these buttons lie on top.
    for (auto& btn : GUI::lastPass()) {
        const Rect& r = btn.rect;
        bool over = p.known && !blocked && r.contains(p.position);
        Vec4 base = btn.hot ? Vec4(0.10f, 0.11f, 0.14f, 0.95f) : over ? Vec4(0.27f, 0.30f, 0.37f, 0.95f)
                                                                    : Vec4(0.17f, 0.19f, 0.24f, 0.92f);
        Vec4 col = base * btn.color;
        float round = std::min(10.0f, std::min(r.w, r.h) * 0.25f);
        dl->AddRectFilled(iv(r.x, r.y), iv(r.x + r.w, r.y + r.h), toColor(col), round);
        dl->AddRect(iv(r.x, r.y), iv(r.x + r.w, r.y + r.h), toColor(Vec4(1, 1, 1, 0.28f) * btn.color), round, 0, 1.5f);
        // Taken as pixels, not reference units; zero or less selects the default size.
        float size = static_cast<float>(btn.fontSize > 0 ? btn.fontSize : GUI::kDefaultButtonFontSize);
        drawText(dl, bold ? bold : regular, size, btn.label, r, 1, toColor(Vec4(1.0f) * btn.color), false, 0);
        // Recorded under the same "gui:" form that the click command accepts.
        add("gui:" + btn.label, "GUIButton", r, col);
    }
}

UIModule::UIModule(UIModuleOptions o) : impl_(std::make_unique<Impl>()) {
    // The pointer state, the router and the drawn list are shared statics, so two modules would
    // overwrite each other's.
    assert(!gInstance && "one UI module at a time");
    gInstance = this;
    ui::resetPointer();
    GUI::resetStyle();

    IMGUI_CHECKVERSION();
    impl_->ctx = ImGui::CreateContext();
    impl_->useContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // At least 1 by 1, so that ImGui has a valid size even before the screen has one.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height())));
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 12.0f;
    style.FrameRounding = 8.0f;

    // Glyphs are baked large and drawn scaled down: labels stay crisp from small phone
    // screens up to 1080p buttons.
    constexpr float kBakeSize = 48.0f;
    const char* dir = "/usr/share/fonts/truetype/dejavu/";
    auto load = [&](const char* file) -> ImFont* {
        std::string path = std::string(dir) + file;
        std::error_code ec;
        if (!o.loadFonts || !std::filesystem::exists(path, ec)) return nullptr;
        // Static because ImGui keeps the pointer and reads it when the atlas is built, after this
        // lambda has returned. The list holds pairs of first and last code point and ends with 0.
        static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0};
        return io.Fonts->AddFontFromFileTTF(path.c_str(), kBakeSize, nullptr, ranges);
    };
    impl_->regular = load("DejaVuSans.ttf");
    impl_->bold = load("DejaVuSans-Bold.ttf");
    if (!impl_->regular) {
        if (o.loadFonts) log::line("UI: DejaVuSans.ttf not found, using the built-in font");
        impl_->regular = io.Fonts->AddFontDefault();
    }
    // From here on both font pointers can be used without a check.
    if (!impl_->bold) impl_->bold = impl_->regular;
    io.FontDefault = impl_->regular;
    // Headless there is no renderer to upload it, but NewFrame wants the atlas built.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

UIModule::~UIModule() {
    // The window may have gone first. Its pointer is compared with the current window before it is
    // used, so a window that is no longer current is not touched.
    if (impl_->host && WindowModule::current() == impl_->host) impl_->host->removeEventListener(impl_->listener);
    impl_->useContext();
    if (impl_->frameOpen) ImGui::EndFrame();
    // Shuts the backends down while their ImGui context still exists; it must stay ahead of
    // DestroyContext.
    attachWindow(nullptr, nullptr);
    ImGui::DestroyContext(impl_->ctx);
    ui::resetPointer();
    ui::drawn().clear();
    gInstance = nullptr;
}

UIModule* UIModule::instance() { return gInstance; }

bool UIModule::hasRenderer() const { return impl_->renderer; }

// Calling this again replaces the window: the old backends are shut down first. A null window just
// detaches, which is how the destructor uses it.
void UIModule::attachWindow(void* sdlWindow, void* glContext) {
    impl_->useContext();
    if (impl_->renderer) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        impl_->renderer = false;
        impl_->window = nullptr;
    }
    if (!sdlWindow) return;
    impl_->window = static_cast<SDL_Window*>(sdlWindow);
    if (!ImGui_ImplSDL2_InitForOpenGL(impl_->window, glContext)) {
        log::line("UI: the ImGui SDL backend did not start; drawing nothing");
        impl_->window = nullptr;
        return;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        log::line("UI: the ImGui OpenGL backend did not start; drawing nothing");
        // Takes back the half that did start, so `renderer` false means that no backend is
        // running.
        ImGui_ImplSDL2_Shutdown();
        impl_->window = nullptr;
        return;
    }
    impl_->renderer = true;
}

void UIModule::attachTo(WindowModule& w) {
    attachWindow(w.window(), w.glContext());
    // Set even when the backends did not start: events still reach the widgets, there is just
    // nothing drawn.
    impl_->host = &w;
    UIModule* self = this;
    // The callback keeps a bare pointer to this module, so the listener has to be removed before
    // the module goes.
    impl_->listener = w.addEventListener([self](const SDL_Event& e) { self->handleEvent(&e); });
}

void UIModule::handleEvent(const void* ev) {
    // The header hides SDL behind a void pointer; the argument must point to an SDL_Event.
    const auto& e = *static_cast<const SDL_Event*>(ev);
    impl_->useContext();
    if (impl_->renderer) ImGui_ImplSDL2_ProcessEvent(&e);
    // Events come in window points; the layout is in drawable pixels (more on dense screens).
    float sx = 1.0f, sy = 1.0f;
    // With a window 400 points wide and a drawable 800 pixels wide, sx is 2 and an event at x =
    // 150 lands at 300. A window of size zero leaves the scale at 1 instead of dividing by it.
    if (impl_->window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(impl_->window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
            sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
        }
    }
    // Touch arrives as emulated mouse events too (SDL's default), so fingers need no path
    // of their own and a touch is never counted twice.
    switch (e.type) {
        case SDL_MOUSEMOTION:
            ui::pointerMove({static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy});
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Other mouse buttons do not reach the widgets.
            if (e.button.button == SDL_BUTTON_LEFT)
                ui::pointerDown({static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                ui::pointerUp({static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
            break;
        default:
            break;
    }
}

void UIModule::beginFrame() {
    // An ad that came up while a press was under way takes it away.
    bool blocked = Input::blocked();
    // Acts only on the change from free to blocked; pointerDown refuses new presses while the
    // block lasts.
    if (blocked && !impl_->wasBlocked && ui::router().pressing) ui::cancelPress();
    impl_->wasBlocked = blocked;
}

void UIModule::guiBegin() {
    impl_->useContext();
    if (impl_->frameOpen) ImGui::EndFrame();  // a frame whose render never came
    ImGuiIO& io = ImGui::GetIO();
    // The backends write their own sizes and mouse data into io, so this has to come before the
    // values set below.
    if (impl_->renderer) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
    }
    // Everything ImGui draws is in the layout's drawable pixels, window or not.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height())));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    Engine* e = Engine::tryCurrent();
    float dt = e ? e->unscaledDeltaTime() : 0.0f;
    // ImGui needs a time step above zero, so a frame without one, or without an engine, counts as
    // a sixtieth of a second.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    // The offscreen window never has focus, so the backend would ignore the pointer: feed
    // it from our own state. A press and release in one frame shows as down in that frame,
    // so ImGui still sees the click, one frame later.
    const auto& p = pointer::state();
    if (p.known) {
        io.MousePos = iv(p.position.x, p.position.y);
        io.MouseDown[0] = p.down || p.pressFrame == pointer::currentFrame();
    }
    ImGui::NewFrame();
    impl_->frameOpen = true;
    // Comes after NewFrame, so the GUI pass runs inside an open ImGui frame.
    GUI::beginPass();
}

void UIModule::render() {
    // Without guiBegin there is no frame to close; the previous drawn list stays as it was.
    if (!impl_->frameOpen) return;
    impl_->useContext();
    ui::drawn().clear();
    // The background list lies beneath ImGui's own windows, so those stay visible over the game's
    // widgets.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    impl_->drawWidgets(dl);
    impl_->drawGuiButtons(dl);
    // Render also ends the frame, so no separate EndFrame may follow; clearing frameOpen sees to
    // that.
    ImGui::Render();
    impl_->frameOpen = false;
    // Headless, the draw lists are built and then left unused, while lastDrawn is filled as usual.
    if (impl_->renderer) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UIModule::sceneUnloading(Scene&) {
    // The press belonged to objects that are going; a release must not click what replaces them.
    ui::cancelPress();
}

// ---- automation: click --------------------------------------------------------------------

namespace {

// Lets a label with line breaks be typed as a single word: the two characters \\n become one
// break, and other backslashes stay.
std::string unescapeBreaks(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Shows line breaks as \\n again, the form in which the label can be typed back.
std::string printable(const std::string& label) {
    std::string out;
    for (char c : label) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

automation::Result clickGui(automation::Context& ctx, const std::string& word) {
    std::string label = word.substr(4);
    // Tried as typed first; the unescaped form is the fallback, and whichever matched is used for
    // the lookup after the frame.
    const GUI::ButtonRecord* rec = GUI::findButton(label);
    if (!rec) {
        label = unescapeBreaks(label);
        rec = GUI::findButton(label);
    }
    if (!rec)
        return automation::Result::error("click " + word + ": expected an immediate-mode button \"" + printable(label) +
                                         "\" in the latest GUI pass, found none");
    if (Input::blocked())
        return automation::Result::error("click " + word + ": expected a free screen, found it covered by a full-screen ad");
    Vec2 c = rec->rect.center();
    // Press and release share one frame. pressFrame still marks the button as down for ImGui, so
    // the click is not missed.
    ctx.runFrame([c] {
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    // Looked up afresh, because the frame has replaced the pass that `rec` came from.
    const GUI::ButtonRecord* after = GUI::findButton(label);
    if (!after)
        return automation::Result::error("click " + word + ": expected the button in the next GUI pass, found it not drawn");
    if (!after->clicked) {
        // Any button that took the click or lies under the point is named as the one in the way;
        // if there is none, the target must have moved.
        for (auto& b : GUI::lastPass())
            if (b.clicked || b.rect.contains(c))
                return automation::Result::error("click " + word + ": expected the click to reach it, found it covered by \"" +
                                                 printable(b.label) + "\"");
        return automation::Result::error("click " + word + ": expected the click to reach it, found it moved away");
    }
    return automation::Result::ok();
}

automation::Result click(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return automation::Result::error("click: expected one TARGET");
    const std::string& word = args[0];
    if (!UIModule::instance()) return automation::Result::error("click " + word + ": expected a UI module, found none");
    // The prefix is tested before the scene lookup, so a target starting with "gui:" is not
    // searched for among the objects.
    if (word.rfind("gui:", 0) == 0) return clickGui(ctx, word);
    std::string why;
    GameObject* obj = ctx.resolveTarget(word, &why);
    if (!obj) return automation::Result::error("click " + word + ": " + why);
    // The frame's own code can destroy the target before the press runs; the Ref then gives null
    // and the command reports it.
    Ref<GameObject> target = obj;
    // The checks and the press happen in the frame's input phase, against that frame's layout.
    std::string refused;
    ctx.runFrame([&] {
        GameObject* o = target.get();
        if (!o) {
            refused = word + " was destroyed";
            return;
        }
        refused = ui::whyNotClickable(*o);
        if (!refused.empty()) return;
        // The same centre that whyNotClickable has just tested, within the same frame, so the
        // layout cannot change in between.
        Vec2 c = ui::screenRect(*o).center();
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    if (!refused.empty()) return automation::Result::error("click " + word + ": expected a clickable button, found " + refused);
    return automation::Result::ok();
}

// Registration is a side effect of initialising this constant; nothing reads its value.
[[maybe_unused]] const bool kClickRegistered = [] {
    automation::registerCommand("click", click);
    return true;
}();

// Headless runs too: layout, hit tests and GUI passes are the same without a window.
[[maybe_unused]] const bool kModuleRegistered = app::registerModule(
    {"ui", app::order::UI, false, [](const app::AppOptions&) -> std::unique_ptr<EngineModule> {
         auto m = std::make_unique<UIModule>();
         // Without a working window the module stays unattached and runs headless.
         if (WindowModule* w = WindowModule::current(); w && w->ok()) m->attachTo(*w);
         return m;
     }});

}  // namespace

}  // namespace rp
