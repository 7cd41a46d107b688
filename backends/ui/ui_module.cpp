#include "backends/ui/ui_module.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "engine/data_dir.h"
#include "engine/device.h"
#include "backends/gl.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/overlay_painter.h"
#include "backends/ui/overlay_redraw.h"
#include "backends/ui/ui_internal.h"

namespace rp {

namespace {
UIModule* gInstance = nullptr;
}  // namespace

struct UIModule::Impl {
    ImGuiContext* ctx = nullptr;
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    SDL_Window* window = nullptr;
    bool renderer = false;
    bool frameOpen = false;
    bool wasBlocked = false;
    std::function<SceneRenderer*()> scene;  // the attached window's renderer, while it lives
    std::function<void()> detach;    // lets go of the window's events
    OverlayRedraw redraw;

    void useContext() const { ImGui::SetCurrentContext(ctx); }
};

UIModule::UIModule(UIModuleOptions o) : impl_(std::make_unique<Impl>()) {
    assert(!gInstance && "one UI module at a time");
    gInstance = this;
    ui::resetPointer();
    GUI::resetStyle();

    IMGUI_CHECKVERSION();
    impl_->ctx = ImGui::CreateContext();
    impl_->useContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height())));
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 12.0f;
    style.FrameRounding = 8.0f;

    // Glyphs are baked large and drawn scaled down: labels stay crisp from small phone
    // screens up to 1080p buttons.
    constexpr float kBakeSize = 48.0f;
    // The game's own copy first (an installed game carries its fonts), then the system's.
    const std::string dirs[] = {dataPath("fonts/"), "/usr/share/fonts/truetype/dejavu/"};
    auto load = [&](const char* file) -> ImFont* {
        if (!o.loadFonts) return nullptr;
        for (const std::string& dir : dirs) {
            std::string path = dir + file;
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) continue;
            static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0};
            return io.Fonts->AddFontFromFileTTF(path.c_str(), kBakeSize, nullptr, ranges);
        }
        return nullptr;
    };
    impl_->regular = load("DejaVuSans.ttf");
    impl_->bold = load("DejaVuSans-Bold.ttf");
    if (!impl_->regular) {
        if (o.loadFonts) log::line("UI: DejaVuSans.ttf not found, using the built-in font");
        impl_->regular = io.Fonts->AddFontDefault();
    }
    if (!impl_->bold) impl_->bold = impl_->regular;
    io.FontDefault = impl_->regular;
    // Headless there is no renderer to upload it, but NewFrame wants the atlas built.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    overlay::setPainter(&ui::imguiPainter());
}

UIModule::~UIModule() {
    overlay::setPainter(nullptr);
    if (impl_->detach) impl_->detach();
    impl_->useContext();
    if (impl_->frameOpen) ImGui::EndFrame();
    attachWindow(nullptr, nullptr);
    ImGui::DestroyContext(impl_->ctx);
    ui::resetPointer();
    ui::drawn().clear();
    gInstance = nullptr;
}

UIModule* UIModule::instance() { return gInstance; }

bool UIModule::hasRenderer() const { return impl_->renderer; }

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
    if (!ImGui_ImplOpenGL3_Init(gl::kGlslVersion)) {
        log::line("UI: the ImGui OpenGL backend did not start; drawing nothing");
        ImGui_ImplSDL2_Shutdown();
        impl_->window = nullptr;
        return;
    }
    impl_->renderer = true;
}

void UIModule::attachScene(std::function<SceneRenderer*()> scene, std::function<void()> detach) {
    impl_->scene = std::move(scene);
    impl_->detach = std::move(detach);
}

void UIModule::handleEvent(const void* ev) {
    const auto& e = *static_cast<const SDL_Event*>(ev);
    impl_->useContext();
    if (impl_->renderer) ImGui_ImplSDL2_ProcessEvent(&e);
    // Events come in window points; the layout is in drawable pixels (more on dense screens).
    float sx = 1.0f, sy = 1.0f;
    if (impl_->window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(impl_->window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
            sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
        }
    }
    // Fingers have a path of their own (several at once: steer and throttle together); the
    // mouse events SDL makes up from the first finger are left out, or it would count twice.
    auto finger = [](const SDL_TouchFingerEvent& f) {
        return Vec2{f.x * static_cast<float>(Screen::width()), f.y * static_cast<float>(Screen::height())};
    };
    switch (e.type) {
        case SDL_FINGERDOWN: ui::touchDown(static_cast<long>(e.tfinger.fingerId), finger(e.tfinger)); return;
        case SDL_FINGERMOTION: ui::touchMove(static_cast<long>(e.tfinger.fingerId), finger(e.tfinger)); return;
        case SDL_FINGERUP: ui::touchUp(static_cast<long>(e.tfinger.fingerId), finger(e.tfinger)); return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            break;
        default:
            break;
    }
    switch (e.type) {
        case SDL_MOUSEMOTION:
            ui::pointerMove({static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy});
            break;
        case SDL_MOUSEBUTTONDOWN:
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
    if (blocked && !impl_->wasBlocked && ui::pressUnderWay()) ui::cancelPress();
    impl_->wasBlocked = blocked;
}

void UIModule::afterInput() { ui::navigate(); }

void UIModule::guiBegin() {
    impl_->useContext();
    if (impl_->frameOpen) ImGui::EndFrame();  // a frame whose render never came
    ImGuiIO& io = ImGui::GetIO();
    if (impl_->renderer) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The atlas's pixels (5 MB) are on the GPU now; a later window bakes them again.
        if (io.Fonts->TexID && (io.Fonts->TexPixelsRGBA32 || io.Fonts->TexPixelsAlpha8)) io.Fonts->ClearTexData();
    }
    // Everything ImGui draws is in the layout's drawable pixels, window or not.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height())));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    Engine* e = Engine::tryCurrent();
    float dt = e ? e->unscaledDeltaTime() : 0.0f;
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    // The offscreen window never has focus, so the backend would ignore the pointer: feed
    // it from our own state. A press and release in one frame shows as down in that frame,
    // so ImGui still sees the click, one frame later.
    const auto& p = pointer::state();
    if (p.known) {
        io.MousePos = ImVec2(p.position.x, p.position.y);
        io.MouseDown[0] = p.down || p.pressFrame == pointer::currentFrame();
    }
    ImGui::NewFrame();
    impl_->frameOpen = true;
    GUI::beginPass();
}

void UIModule::render() {
    if (!impl_->frameOpen) return;
    impl_->useContext();
    // Headless nothing is shown: the widgets are only told where the pointer is.
    ImDrawList* dl = impl_->renderer ? ImGui::GetBackgroundDrawList() : nullptr;
    ui::drawWidgets(dl, impl_->regular, impl_->bold);
    ui::drawGuiButtons(dl, impl_->regular, impl_->bold);
    ImGui::Render();
    impl_->frameOpen = false;
    if (!impl_->renderer) return;
    ImDrawData& data = *ImGui::GetDrawData();
    // Over a still scene only what changed is drawn again (overlay_redraw.h): the scene is
    // drawn afresh wherever the overlay changed, and the overlay only where the scene was.
    SceneRenderer* scene = impl_->scene ? impl_->scene() : nullptr;
    const int w = Screen::width(), h = Screen::height();
    PixelRect changed = impl_->redraw.changes(data, w, h);
    if (scene) {
        scene->redrawAlso(changed);
        OverlayRedraw::clipTo(data, scene->redrawnRect(), h);
    }
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

void UIModule::sceneUnloading(Scene&) {
    // The press belonged to objects that are going; a release must not click what replaces them.
    ui::cancelPress();
}

}  // namespace rp
