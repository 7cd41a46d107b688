#pragma once
// The UI module: lays out and draws the widgets of engine/ui.h with Dear ImGui's draw
// lists over the 3D scene, routes the pointer to them, and hosts the immediate-mode GUI
// (engine/gui.h has the frame contract). It runs the same headless: ImGui gets a context
// and a font atlas that is never uploaded, and layout, hit tests and GUI passes are those
// of a windowed run.
//
// Pointer routing (screen pixels, origin top left): a press goes to the top-most raycast
// target under it; release over the same Button or Toggle is a click; moving more than
// kDragThreshold pixels while pressed begins a drag (and cancels the click), delivered to
// the nearest EventTrigger that handles drags. While rp::Input::blocked() nothing reaches
// the widgets; a press that is under way when the block begins is cancelled (a drag gets
// its EndDrag, so nothing is left dragging). Pointer layers (engine/pointer_layer.h) stand
// above all of that: a press a layer takes reaches neither the widgets nor the
// immediate-mode buttons.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pointer_layer.h"
#include "engine/scene_renderer.h"
#include "engine/ui.h"
#include "backends/ui/drawn_widget.h"

namespace rp {

namespace pointer {
// The pointer as the last events left it; frames are Engine::frameCount() stamps.
struct State {
    Vec2 position{-1.0f};
    bool known = false;  // a pointer event has been seen (no hover before that)
    bool down = false;
    long pressFrame = -1;
    long releaseFrame = -1;
    Vec2 pressPosition{0.0f};
    Vec2 releasePosition{0.0f};
    bool pressTaken = false;  // the latest press went to a pointer layer
};
const State& state();
long currentFrame();
}  // namespace pointer

namespace ui {

inline constexpr float kDragThreshold = 8.0f;

// The top-most raycast target under the point, or nullptr.
GameObject* raycast(Vec2 px);
// What a click at the point would reach: the nearest Button, Toggle or EventTrigger with a
// click entry at or above the top-most target, or nullptr.
Component* clickTargetAt(Vec2 px);

// Pointer events, delivered at once (the window's events in beginFrame, scripted clicks in
// the input phase).
void pointerDown(Vec2 px);
void pointerMove(Vec2 px);
void pointerUp(Vec2 px);
// Fingers of a touch screen, by SDL's finger id. The first finger down acts as the pointer
// above; each further finger held at the same time presses what it lands on (PointerDown),
// releases it when lifted (PointerUp) and clicks it when lifted over it, without drags.
void touchDown(long finger, Vec2 px);
void touchMove(long finger, Vec2 px);
void touchUp(long finger, Vec2 px);
// Forgets the pointer and any press under way (a new run, tests).
void resetPointer();

// Pointer layers (engine/pointer_layer.h) stand above the widgets.
// What the top-most layer shows at the point; empty when every layer lets it through.
std::string layerAt(Vec2 px);

// Why a pointer click at the centre of the button at `obj` would not reach it; empty when
// it would. Names the reason: hidden, not interactable, covered (by what), off screen.
std::string whyNotClickable(GameObject& obj);

// The keyboard and gamepad focus (ui_focus.cpp). Once an arrow, the d-pad, the stick, Tab,
// Return, Space or the pad's A is pressed, a ring shows on one button or toggle of those a
// pointer could click now (what a dialog covers is out of reach), starting on the screen's
// largest; the arrows move it to the nearest one that way, Tab to the next one drawn, and
// Return, Space, PadA or PadStart press it. A touch or click hides it; while a bike is
// ridden (the arrows steer) and under a full-screen ad there is none. The back key is each
// screen's own (Escape, and the pad's B, which reads as Escape).
GameObject* focused();  // nullptr while no ring shows
void setFocus(GameObject* obj);
// Acts on this frame's keys: run after the frame's input, a script's included.
void navigate();
void resetFocus();

// Textures named by Image.sprite and RawImage.texture: the renderer maps a name to the
// texture id ImGui draws with (a GL texture name); 0 when unknown. Without a resolver,
// images draw as their colour.
using TextureResolver = std::function<std::uintptr_t(const std::string& name)>;
void setTextureResolver(TextureResolver r);

// What the last render drew, in drawing order (tests look at the layout without a GPU).
const std::vector<DrawnWidget>& lastDrawn();

}  // namespace ui

struct UIModuleOptions {
    // Load the TTF fonts (ImGui's built-in font when they are missing or this is off).
    bool loadFonts = true;
};

class UIModule : public EngineModule {
public:
    explicit UIModule(UIModuleOptions o = {});
    ~UIModule() override;
    UIModule(const UIModule&) = delete;
    UIModule& operator=(const UIModule&) = delete;
    static UIModule* instance();

    void beginFrame() override;
    void afterInput() override;
    void guiBegin() override;
    void render() override;
    void sceneUnloading(Scene& scene) override;

    // A window with a GL context: ImGui's SDL and OpenGL3 backends join in and the draw
    // data is drawn in render(). Both are the SDL and GL handles as void* (no SDL types in
    // this header). Call with nullptrs to go back to headless.
    void attachWindow(void* sdlWindow, void* glContext);
    // The renderer of the attached window (nullptr once it is gone), under the overlay: over
    // a still scene only what changed is drawn again. `detach` runs when the module goes (it
    // stops the window's events). The app wires both when a window exists.
    void attachScene(std::function<SceneRenderer*()> scene, std::function<void()> detach = {});
    // The window's events (SDL_Event as void*), fed by the window module's listener.
    void handleEvent(const void* sdlEvent);
    bool hasRenderer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rp
