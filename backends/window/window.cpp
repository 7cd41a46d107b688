#include "backends/window/window.h"

#include "backends/gl.h"
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/automation.h"
#include "engine/data_dir.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/settings.h"
#ifdef __EMSCRIPTEN__
#include "backends/window/web_page.h"
#endif

namespace rp {
namespace {

WindowModule* gCurrent = nullptr;

constexpr float kMouseAxisPerPixel = 0.1f;
constexpr float kStickDeadZone = 0.15f;
constexpr double kLongestFrame = 0.1;  // a stall (a breakpoint, a slow load) is not a leap in time
#ifndef __EMSCRIPTEN__
constexpr int kFrameWaitMs = 300;  // how long a new window waits to learn its manager's frame
#endif

const char* keyName(SDL_Keycode k) {
    static const char* const letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                            "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    if (k >= SDLK_a && k <= SDLK_z) return letters[k - SDLK_a];
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // the phone's back key
            return "Escape";
        case SDLK_SPACE: return "Space";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "Return";
        case SDLK_TAB: return "Tab";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_LEFT: return "Left";
        case SDLK_RIGHT: return "Right";
        default: return nullptr;
    }
}

const char* padButtonName(Uint8 b) {
    switch (b) {
        // Named as the pad's own; the input reads B as the back key and the d-pad as the arrows.
        case SDL_CONTROLLER_BUTTON_A: return "PadA";
        case SDL_CONTROLLER_BUTTON_B: return "PadB";
        case SDL_CONTROLLER_BUTTON_X: return "PadX";
        case SDL_CONTROLLER_BUTTON_Y: return "PadY";
        case SDL_CONTROLLER_BUTTON_START: return "PadStart";
        case SDL_CONTROLLER_BUTTON_BACK: return "Escape";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "PadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "PadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "PadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "PadRight";
        default: return nullptr;
    }
}

float stick(Sint16 raw) {
    float v = std::max(static_cast<float>(raw) / 32767.0f, -1.0f);
    if (std::abs(v) < kStickDeadZone) return 0.0f;
    // Rescaled past the dead zone so small deflections still steer gently.
    return (v - std::copysign(kStickDeadZone, v)) / (1.0f - kStickDeadZone);
}

}  // namespace

// The screen and device as the window sees them.
class WindowModule::Device : public DeviceBackend {
public:
    explicit Device(WindowModule& w) : w_(w) {}
    int width() const override { return w_.drawableWidth(); }
    int height() const override { return w_.drawableHeight(); }
    void setSleepTimeout(int timeout) override {
        if (timeout == Screen::kNeverSleep) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    // Desktop windows keep their shape; phones lock landscape in their manifest.
    void setOrientation(Orientation) override {}
    // SDL starts the desktop's opener directly, with the address as one argument: no shell
    // ever sees it (Application::OpenURL has already refused anything but http and https).
    bool openURL(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }

private:
    WindowModule& w_;
};

WindowModule* WindowModule::current() { return gCurrent; }

WindowModule::WindowModule(int width, int height, bool fullscreen, bool offscreen, std::optional<Vec4> backdrop,
                           const RendererFactory& makeRenderer)
    : offscreen_(offscreen), fullscreen_(fullscreen) {
    choosePacing();
    if (!startSdl()) return;
    askForGlContext();
    SDL_Rect place = placeWindow(width, height);
    if (!openWindow(place)) return;
    fitFrameInUsableArea();
    if (!makeContext()) return;
    if (backdrop) showBackdrop(*backdrop);
    if (!makeSceneRenderer(makeRenderer)) return;
    device_ = std::make_unique<Device>(*this);
    setDeviceBackend(device_.get());
    gCurrent = this;
}

void WindowModule::choosePacing() {
    if (offscreen_) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        maxFps_ = 0;  // offscreen runs go as fast as the machine allows
    }
#ifdef __EMSCRIPTEN__
    maxFps_ = 0;  // the animation frames pace the game at the display's rate
    // The page's frame-time=S: every frame is S long, as in a headless run, so that a slow
    // browser plays a script slower instead of in coarser steps.
    if (const char* s = std::getenv("RAMPRIDER_FRAME_TIME")) fixedFrameTime_ = std::clamp(std::atof(s), 0.0, 1.0);
#endif
}

bool WindowModule::startSdl() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    // Gamepads are a bonus: a machine without them (or without udev) still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    return true;
}

void WindowModule::askForGlContext() {
#ifdef __EMSCRIPTEN__
    // WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

SDL_Rect WindowModule::placeWindow(int width, int height) {
    windowed_.w = std::max(width, 1);
    windowed_.h = std::max(height, 1);
    SDL_Rect place = windowed_;
#ifndef __EMSCRIPTEN__
    if (!offscreen_) {
        // The player's last window, else the size asked for; either within the usable area.
        if (int w = std::atoi(Settings::get(kWidthKey, "").c_str()), h = std::atoi(Settings::get(kHeightKey, "").c_str());
            w > 0 && h > 0) {
            windowed_.w = w;
            windowed_.h = h;
        }
        if (Settings::get(kFullscreenKey, "") == "true") fullscreen_ = true;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            Size fit = fitWindow({windowed_.w, windowed_.h}, {usable.w, usable.h});
            windowed_.w = fit.w;
            windowed_.h = fit.h;
        }
        place = windowed_;
        SDL_Rect display{};
        if (fullscreen_ && SDL_GetDisplayBounds(0, &display) == 0) place = display;
    }
#endif
    return place;
}

bool WindowModule::openWindow(const SDL_Rect& place) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_ && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("ramprider", place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    return true;
}

void WindowModule::fitFrameInUsableArea() {
#ifndef __EMSCRIPTEN__
    // A window manager's frame (title bar, edges) comes around the window: once it is known,
    // the window and its frame together keep within the usable area, still 16:9.
    // The frame is told a moment after the window shows (and never without a manager): a
    // short wait for it, at the start only.
    SDL_Rect usable{};
    int top = 0, left = 0, bottom = 0, right = 0;
    auto framed = [&] {
        SDL_PumpEvents();
        return SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
    };
    bool hasFrame = false;
    if (!offscreen_ && !fullscreen_)
        for (int waited = 0; !(hasFrame = framed()) && waited < kFrameWaitMs; waited += 10) SDL_Delay(10);
    if (hasFrame && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        Size room{usable.w - left - right, usable.h - top - bottom};
        if (windowed_.w > room.w || windowed_.h > room.h) {
            Size fit = fitWindow({windowed_.w, windowed_.h}, room);
            windowed_.w = fit.w;
            windowed_.h = fit.h;
            SDL_SetWindowSize(window_, fit.w, fit.h);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    // Landscape: the layouts are made for wide screens. (The page's canvas is as large as the
    // browser window, which the player turns; a smaller canvas would not fill it.)
    SDL_SetWindowMinimumSize(window_, 480, 270);
#endif
}

bool WindowModule::makeContext() {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("OpenGL context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(offscreen_ ? 0 : 1);
    return true;
}

void WindowModule::showBackdrop(const Vec4& backdrop) {
    // The first pixels, before the renderer, the fonts, the sound or the scene: a start
    // that shows at once, whatever the rest takes.
    glViewport(0, 0, drawableWidth(), drawableHeight());
    glClearColor(backdrop.r, backdrop.g, backdrop.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window_);
}

bool WindowModule::makeSceneRenderer(const RendererFactory& makeRenderer) {
    if (makeRenderer) renderer_ = makeRenderer();
    if (renderer_ && !renderer_->ok()) {
        error_ = "renderer: " + renderer_->error();
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        renderer_.reset();
        return false;
    }
    return true;
}

WindowModule::~WindowModule() {
    rememberSize();
    if (gCurrent == this) gCurrent = nullptr;
    if (device_ && &device() == device_.get()) setDeviceBackend(nullptr);
    if (minimised_) setMinimised(false);
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
    renderer_.reset();  // needs the context
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

int WindowModule::drawableWidth() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int WindowModule::drawableHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

int WindowModule::addEventListener(EventListener fn) {
    listeners_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void WindowModule::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

WindowModule::Size WindowModule::fitWindow(Size want, Size usable) {
    want.w = std::max(want.w, kSmallestWindow.w);
    want.h = std::max(want.h, kSmallestWindow.h);
    if (want.w <= usable.w && want.h <= usable.h) return want;
    // The layouts are made for 16:9: the largest of that shape the area holds.
    int w = std::min(usable.w, usable.h * 16 / 9);
    Size fit{w, w * 9 / 16};
    fit.w = std::max(fit.w, kSmallestWindow.w);
    fit.h = std::max(fit.h, kSmallestWindow.h);
    return fit;
}

void WindowModule::setFullscreen(bool on) {
    if (!window_ || offscreen_ || on == fullscreen_) return;
    int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect bounds{};
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        // Covering the display by the window's own size first: without a window manager the
        // full-screen request changes nothing on the screen, and the frame drawn at the
        // display's size would land in a corner of a window of the old size.
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
        }
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen_ = true;
    } else if (SDL_SetWindowFullscreen(window_, 0) == 0) {
        fullscreen_ = false;
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    mustPresent_ = true;
}

// What the next run opens with: the window off full screen, and whether it was full screen.
void WindowModule::rememberSize() {
#ifndef __EMSCRIPTEN__
    if (!window_ || offscreen_) return;
    if (!fullscreen_) SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    std::string w = std::to_string(windowed_.w), h = std::to_string(windowed_.h), f = fullscreen_ ? "true" : "false";
    if (Settings::get(kWidthKey, "") == w && Settings::get(kHeightKey, "") == h && Settings::get(kFullscreenKey, "") == f)
        return;
    Settings::save({{kWidthKey, w}, {kHeightKey, h}, {kFullscreenKey, f}});
#endif
}

// ---- events ----------------------------------------------------------------------------------

void WindowModule::setMinimised(bool on) {
    if (on == minimised_) return;
    minimised_ = on;
    // Held at the mixer, not through the game's listener volume (the audio module owns
    // that): sounds and music stop where they are and carry on when the window comes back.
    AudioMix::setSuspended(on);
    if (on) releaseKeys();
}

// Keys held when the window loses the keyboard never see their release: let go of them, or
// the bike rides on by itself.
void WindowModule::releaseKeys() {
    for (const std::string& k : heldKeys_) Input::setKey(k, false);
    heldKeys_.clear();
}

void WindowModule::handleEvent(const SDL_Event& e) {
    auto holdKey = [this](const char* name, bool down) {
        if (!name) return;
        Input::setKey(name, down);
        auto it = std::find(heldKeys_.begin(), heldKeys_.end(), name);
        if (down && it == heldKeys_.end()) heldKeys_.emplace_back(name);
        if (!down && it != heldKeys_.end()) heldKeys_.erase(it);
    };
    switch (e.type) {
        case SDL_QUIT: Application::Quit(); break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: setMinimised(true); break;
        case SDL_APP_DIDENTERFOREGROUND: setMinimised(false); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Application::Quit(); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: setMinimised(true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: setMinimised(false); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: releaseKeys(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (!fullscreen_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
                        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
                    }
                    mustPresent_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED: mustPresent_ = true; break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN: Input::noteSource(Input::Source::Touch); break;
        case SDL_CONTROLLERAXISMOTION:
            if (std::abs(e.caxis.value) > static_cast<int>(kStickDeadZone * 32767.0f)) Input::noteSource(Input::Source::Pad);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (down && keyName(e.key.keysym.sym)) Input::noteSource(Input::Source::Keys);
            if (down && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) setFullscreen(!fullscreen_);
            if (!e.key.repeat || !down) holdKey(keyName(e.key.keysym.sym), down);
            break;
        }
        case SDL_MOUSEMOTION:
            mouseDx_ += static_cast<float>(e.motion.xrel);
            mouseDy_ += static_cast<float>(e.motion.yrel);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(p);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::erase_if(pads_, [&](SDL_GameController* p) {
                bool gone = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == e.cdevice.which;
                if (gone) SDL_GameControllerClose(p);
                return gone;
            });
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.type == SDL_CONTROLLERBUTTONDOWN) Input::noteSource(Input::Source::Pad);
            holdKey(padButtonName(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default: break;
    }
    // Copied: a listener may add or remove listeners.
    auto listeners = listeners_;
    for (auto& [id, fn] : listeners) fn(e);
}

void WindowModule::publishInput() {
    Input::setAxis("Mouse X", mouseDx_ * kMouseAxisPerPixel);
    Input::setAxis("Mouse Y", -mouseDy_ * kMouseAxisPerPixel);  // up is positive
    mouseDx_ = mouseDy_ = 0.0f;

    // The keys are the input's own (it reads them as held); the pads' axes come from here.
    float throttle = 0.0f, steer = 0.0f;
    for (SDL_GameController* p : pads_) {
        steer += stick(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX));
        throttle -= stick(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY));
        throttle += static_cast<float>(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) / 32767.0f;
        throttle -= static_cast<float>(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) / 32767.0f;
    }
    Input::setDeviceDrive({std::clamp(throttle, -1.0f, 1.0f), std::clamp(steer, -1.0f, 1.0f)});
}

// ---- frames ----------------------------------------------------------------------------------

double WindowModule::measureFrame() {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    if (minimised_) {
        // Nothing advances while the window is away; the time spent here is not game time.
        Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (minimised_) {
            if (Engine* eng = Engine::tryCurrent(); eng && eng->quitRequested()) break;
            if (SDL_WaitEventTimeout(&e, 100)) handleEvent(e);
        }
        pausedTicks_ += SDL_GetPerformanceCounter() - start;
    }
#ifdef __EMSCRIPTEN__
    // The browser paces the frames: each one starts on its animation frame.
    web::waitForAnimationFrame();
    {
        const Uint64 t = SDL_GetPerformanceCounter();
        frameInterval_ = frameStart_ ? static_cast<double>(t - frameStart_) / static_cast<double>(freq) : 0.0;
        frameStart_ = t;
    }
    if (fixedFrameTime_ > 0.0) return fixedFrameTime_;
#endif
    Uint64 now = SDL_GetPerformanceCounter();
    if (lastMeasure_ == 0) {
        lastMeasure_ = now;
        pausedTicks_ = 0;
        return maxFps_ > 0 ? 1.0 / maxFps_ : 1.0 / 60.0;
    }
    if (maxFps_ > 0) {
        // Asleep until the frame is due: the cap costs no CPU. The kernel wakes us a few tens
        // of microseconds late at worst, which the next frame's length absorbs.
        Uint64 due = lastMeasure_ + pausedTicks_ + freq / static_cast<Uint64>(maxFps_);
        if (now < due) {
            std::this_thread::sleep_for(std::chrono::nanoseconds((due - now) * 1'000'000'000ull / freq));
            now = SDL_GetPerformanceCounter();
        }
    }
    frameStart_ = now;  // the frame's work starts here, after the wait for the cap
    Uint64 busy = now - lastMeasure_;
    busy = busy > pausedTicks_ ? busy - pausedTicks_ : 0;
    lastMeasure_ = now;
    pausedTicks_ = 0;
    return std::clamp(static_cast<double>(busy) / static_cast<double>(freq), 1e-4, kLongestFrame);
}

void WindowModule::beginFrame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    publishInput();
}

void WindowModule::render() {
    if (!renderer_) return;
    Engine* eng = Engine::tryCurrent();
    if (!eng) return;
    SDL_GL_MakeCurrent(window_, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer_->renderScene(*eng, drawableWidth(), drawableHeight());
}

void WindowModule::requestScreenshot(std::string path) {
    pendingShot_ = std::move(path);
    shot_ = {};
}

bool WindowModule::writeScreenshot(const std::string& path, std::string* error) {
    int w = drawableWidth(), h = drawableHeight();
    if (!context_ || w <= 0 || h <= 0) {
        if (error) *error = "screenshot: no frame to read";
        return false;
    }
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // OpenGL reads bottom row first; a PNG starts at the top. Opaque, whatever the buffer's alpha.
    std::vector<unsigned char> rows(px.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = &px[static_cast<size_t>(h - 1 - y) * stride];
        unsigned char* dst = &rows[static_cast<size_t>(y) * stride];
        std::copy(src, src + stride, dst);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
    }
    // Written beside the target and moved over it whole: whoever reads the file (a script, a
    // test, another run saving under the same name) never sees half a picture.
    const std::string part = path + "." + std::to_string(getpid()) + ".part";
    if (!stbi_write_png(part.c_str(), w, h, 4, rows.data(), static_cast<int>(stride)) ||
        std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        if (error) *error = "screenshot: cannot write " + path;
        return false;
    }
    return true;
}

void WindowModule::endFrame() {
    if (!window_ || !context_) return;
    // A still picture that nothing changed stays on screen as it is: no copy, no swap. A
    // screenshot, or a window that was covered or resized, still needs the whole frame.
    bool changed = !renderer_ || renderer_->present();
    if (!changed && (mustPresent_ || !pendingShot_.empty())) {
        renderer_->present(true);
        changed = true;
    }
    mustPresent_ = false;
    if (!pendingShot_.empty()) {
        shot_.done = true;
        shot_.ok = writeScreenshot(pendingShot_, &shot_.error);
        pendingShot_.clear();
    }
    if (changed) SDL_GL_SwapWindow(window_);
    reportFrameTime();
}

// What the automatic render scale goes by: the time from the frame's start to its swap, for
// frames whose 3D scene was drawn in full (a still view's frames cost next to nothing and
// would say nothing of the scene's cost).
void WindowModule::reportFrameTime() {
    if (!renderer_ || frameStart_ == 0) return;
    if (!renderer_->drewSceneInFull()) return;
    double seconds = static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) /
                     static_cast<double>(SDL_GetPerformanceFrequency());
#ifdef __EMSCRIPTEN__
    // The page's GPU work is done elsewhere, after the frame returns: an animation frame missed
    // (more than one and a half of them between frames) is what tells that it fell behind.
    if (frameInterval_ > 1.5 / 60.0) seconds = std::max(seconds, frameInterval_);
#endif
    graphics::frameDrawn(seconds, drawableHeight());
}

namespace {

[[maybe_unused]] const bool kScreenshotRegistered = [] {
    automation::registerCommand("screenshot", [](automation::Context& ctx, const std::vector<std::string>& args) {
        if (args.size() != 1) return automation::Result::error("screenshot FILE: expected one file name");
        WindowModule* w = WindowModule::current();
        if (!w) return automation::Result::error("screenshot needs a window or --offscreen");
        // Taken at the end of a whole frame, so that the overlays drawn after the scene are in it.
        w->requestScreenshot(args[0]);
        ctx.runFrame();
        const auto& r = w->lastScreenshot();
        if (!r.done) return automation::Result::error("screenshot: the frame ended before it was taken");
        if (!r.ok) return automation::Result::error(r.error);
        return automation::Result::ok();
    });
    return true;
}();

}  // namespace

void showStartupMessageBox(const std::string& message) {
    // No display, no box: SDL would only fail after trying every video driver.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    // Standard error already has the line, so a box that cannot be shown costs nothing more.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ramprider cannot start", message.c_str(), nullptr);
}

}  // namespace rp
