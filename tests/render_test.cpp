// The window and renderer, drawn through SDL's offscreen driver: the test scene's layout on
// screen, camera order, shadows, mesh updates reaching the GPU, still views drawn in parts,
// culling of mirrored objects,
// screenshots, input from SDL events, minimising and the device backend. Skipped when no GL
// context can be made on this machine.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/app_hooks.h"
#include "engine/audio.h"
#include "backends/audio/audio_module.h"
#include "engine/automation.h"
#include "engine/camera.h"
#include "engine/device.h"
#include "engine/particles.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "backends/ui/overlay_redraw.h"
#include "backends/ui/ui_module.h"
#include "engine/graphics.h"
#include "backends/render/draw_list.h"
#include "backends/render/gpu_mesh_cache.h"
#include "backends/render/renderer.h"
#include "backends/render/texture_generator.h"
#include "engine/settings.h"
#include "backends/window/window.h"
#include "tests/engine_fixture.h"

// Mesa's and SDL's allocations outlive the tests and no suppression matches them, so leak
// checks stay off in this binary only. The drivers are set here rather than through ctest,
// which keeps just one variable of an ENVIRONMENT list given to discovered tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
namespace {
[[maybe_unused]] const bool kDriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace

using namespace rp;
namespace fs = std::filesystem;

namespace {
// An offscreen window with the game's renderer, as a run makes it.
std::unique_ptr<WindowModule> gameWindow(int w, int h) {
    return std::make_unique<WindowModule>(w, h, false, true, std::nullopt, app::rendererFactory());
}
render::Renderer& rendererOf(const WindowModule& w) { return static_cast<render::Renderer&>(*w.renderer()); }
}  // namespace

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // y from the top, as in the PNG. An image that failed to load reads as (-1, -1, -1), which
    // no colour check accepts, rather than indexing an empty buffer.
    Vec3 at(int x, int y) const {
        if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h * 4) return Vec3(-1.0f);
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    Vec3 at(Vec3 screen) const { return at(static_cast<int>(screen.x), static_cast<int>(screen.y)); }
    float brightness(int x, int y) const {
        Vec3 c = at(x, y);
        return (c.r + c.g + c.b) / 3.0f;
    }
};

Image loadPng(const std::string& path) {
    Image img;
    int channels = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &channels, 4);
    if (!data) return img;
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
    return img;
}

// ctest runs every case in its own process side by side, and other build trees may run this
// binary at the same time: each process writes and reads back only files of its own.
std::string tempPath(const std::string& name) {
    return (fs::path(::testing::TempDir()) / ("ramprider_render_" + std::to_string(getpid()) + "_" + name)).string();
}

class Gl : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 360;
    FreshProcess fresh;
    void SetUp() override {
        window = gameWindow(W, H);
        if (!window->ok()) GTEST_SKIP() << "no GL context here: " << window->error();
        engine = std::make_unique<Engine>();
        engine->addModule(window.get());
    }
    void TearDown() override {
        // The engine goes first: its teardown may still reach the modules.
        engine.reset();
        window.reset();
    }
    // A new engine on the same window (an engine that has quit stays quit).
    void freshEngine() {
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->addModule(window.get());
    }
    void open(const std::string& name, const std::string& text) {
        engine->registerSceneText(name, text);
        ASSERT_TRUE(engine->openScene(name));
    }
    // Runs one frame and reads it back through the screenshot path (PNG written and loaded).
    // `keepAs`: where the PNG is left for a person to look at, moved there whole once read.
    Image frame(const std::string& keepAs = {}) {
        std::string path = tempPath("frame.png");
        window->requestScreenshot(path);
        engine->runFrame();
        // A call outside the core profile (or the ES 3.0 subset) shows up here first.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(window->lastScreenshot().ok) << window->lastScreenshot().error;
        Image img = loadPng(path);
        EXPECT_EQ(img.w, W) << "no frame read back from " << path;
        EXPECT_EQ(img.h, H) << "no frame read back from " << path;
        std::error_code ec;
        if (!keepAs.empty()) fs::rename(path, keepAs, ec);
        if (keepAs.empty() || ec) fs::remove(path);
        return img;
    }
    std::unique_ptr<WindowModule> window;
    std::unique_ptr<Engine> engine;
};

// ---- the 3D test scene -----------------------------------------------------------------------

TEST_F(Gl, RenderTestSceneLooksLikeItsLayout) {
    ASSERT_TRUE(engine->openScene("Render Test"));
    engine->runFrame();
    std::string keep = (fs::path(::testing::TempDir()) / "render_test_scene.png").string();
    Image img = frame(keep);
    ASSERT_EQ(img.w, W);
    ASSERT_EQ(img.h, H);
    std::printf("frame written to %s\n", keep.c_str());

    // Not blank: plenty of different colours.
    std::set<unsigned> colours;
    for (size_t i = 0; i < img.px.size(); i += 4 * 7)
        colours.insert(img.px[i] << 16 | img.px[i + 1] << 8 | img.px[i + 2]);
    EXPECT_GT(colours.size(), 200u);

    // Sky across the top: blue leads; ground across the bottom: green leads.
    for (int x = 10; x < W; x += 60) {
        Vec3 top = img.at(x, 2), bottom = img.at(x, H - 3);
        EXPECT_GT(top.b, top.r + 20) << "sky at x " << x;
        EXPECT_GT(bottom.g, bottom.r) << "ground at x " << x;
        EXPECT_GT(bottom.g, bottom.b) << "ground at x " << x;
    }
    // The sky brightens towards the horizon.
    EXPECT_GT(img.brightness(W / 2, H / 4), img.brightness(W / 2, 1));

    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    auto where = [&](const char* name) { return cam->worldToScreenPoint(engine->findObject(name)->position(), W, H); };
    // The glowing beacon is white where the camera puts it; the crate is red, the ball blue.
    Vec3 beacon = img.at(where("Beacon"));
    EXPECT_GT(std::min({beacon.r, beacon.g, beacon.b}), 235.0f);
    Vec3 crate = img.at(where("Crate"));
    EXPECT_GT(crate.r, crate.g + 60);
    Vec3 ball = img.at(where("Ball"));
    EXPECT_GT(ball.b, ball.r + 40);
    Vec3 ramp = img.at(cam->worldToScreenPoint({-5, 1.2f, 8}, W, H));
    EXPECT_GT(ramp.r, ramp.b + 60);
}

// ---- shadows ---------------------------------------------------------------------------------

// Looking straight down at a box floating over the ground, with the sun low in the east: the
// box's shadow falls to its east (screen right), clear of the box itself.
std::string shadowScene(bool shadows) {
    return std::string(R"({ "objects": [
        { "name": "Look", "components": [ { "type": "RenderSettings", "fog": false } ] },
        { "name": "Sun", "rotation": [50, 90, 0],
          "components": [ { "type": "Light", "shadowStrength": 1, "shadows": )") +
           (shadows ? "true" : "false") + R"( } ] },
        { "name": "Eye", "tag": "MainCamera", "position": [0, 20, 0], "rotation": [90, 0, 0],
          "components": [ { "type": "Camera", "fieldOfView": 40 } ] },
        { "name": "Ground", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [60, 1, 60] },
                                             { "type": "MeshRenderer", "color": [0.8, 0.8, 0.8, 1] } ] },
        { "name": "Box", "position": [0, 2.5, 0],
          "components": [ { "type": "MeshFilter", "primitive": "box", "size": [2, 2, 2] },
                          { "type": "MeshRenderer", "color": [0.8, 0.2, 0.2, 1] } ] },
        { "name": "FarTile", "position": [-6, 0.01, -5],
          "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [2, 1, 2] },
                          { "type": "MeshRenderer", "color": [0.8, 0.8, 0.8, 1] } ] } ] })";
}

TEST_F(Gl, SunCastsShadowsOnlyWhenAsked) {
    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
        open(shadows ? "ShadowOn" : "ShadowOff", shadowScene(shadows));
        Image img = frame();
        Camera* cam = Camera::main();
        ASSERT_TRUE(cam);
        // East of the box, on its shadow, against the same distance west of it.
        Vec3 east = cam->worldToScreenPoint({2.4f, 0, 0}, W, H);
        Vec3 west = cam->worldToScreenPoint({-2.4f, 0, 0}, W, H);
        float shaded = img.brightness(static_cast<int>(east.x), static_cast<int>(east.y));
        float open = img.brightness(static_cast<int>(west.x), static_cast<int>(west.y));
        if (shadows) EXPECT_LT(shaded, open * 0.8f);
        else EXPECT_NEAR(shaded, open, 3.0f);
        // The ground and the box look the shadow map up; the tile off to the west, where no
        // caster's shadow can fall with the sun in the east, does not.
        EXPECT_EQ(rendererOf(*window).stats().shadowReceivers, shadows ? 2 : 0);
    }
}

// ---- cameras ---------------------------------------------------------------------------------

struct CameraCase {
    const char* name;
    const char* objects;
    Vec3 left, right;  // colour of the left and right halves
};

const CameraCase kCameraCases[] = {
    {"main draws over the others",
     R"({ "name": "Other", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 1, 0, 1], "depth": 5 } ] },
        { "name": "Main", "tag": "MainCamera", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] })",
     {255, 0, 0}, {255, 0, 0}},
    {"a hidden main camera draws nothing",
     R"({ "name": "Main", "tag": "MainCamera", "active": false, "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] },
        { "name": "Other", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 1, 0, 1] } ] })",
     {0, 255, 0}, {0, 255, 0}},
    {"no active camera: black",
     R"({ "name": "Main", "tag": "MainCamera", "active": false, "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1] } ] })",
     {0, 0, 0}, {0, 0, 0}},
    {"others in depth order",
     R"({ "name": "High", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 1, 1], "depth": 2 } ] },
        { "name": "Low", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 1, 0, 1], "depth": 1 } ] })",
     {0, 0, 255}, {0, 0, 255}},
    {"a main camera on the right half",
     R"({ "name": "Main", "tag": "MainCamera", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [1, 0, 0, 1], "viewport": [0.5, 0, 0.5, 1] } ] },
        { "name": "Other", "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 1, 0, 1] } ] })",
     {0, 255, 0}, {255, 0, 0}},
};

TEST_F(Gl, CameraOrder) {
    int n = 0;
    for (const auto& c : kCameraCases) {
        SCOPED_TRACE(c.name);
        open("Cams" + std::to_string(n++), std::string(R"({ "objects": [ )") + c.objects + " ] }");
        Image img = frame();
        EXPECT_EQ(img.at(W / 4, H / 2), c.left);
        EXPECT_EQ(img.at(3 * W / 4, H / 2), c.right);
    }
}

// A camera that a later one paints over entirely is not drawn at all; one that shows under a
// later camera's smaller viewport, or under one that keeps the picture below, is.
TEST_F(Gl, CamerasHiddenByALaterOneAreNotDrawn) {
    struct Case {
        const char* name;
        const char* objects;
        long pixels;
    };
    const long full = long(W) * H;
    const Case cases[] = {
        {"a sky camera over the whole screen hides one under it",
         R"({ "name": "Under", "components": [ { "type": "Camera" } ] },
            { "name": "Main", "tag": "MainCamera", "components": [ { "type": "Camera" } ] })", full},
        {"a half-screen camera hides nothing",
         R"({ "name": "Under", "components": [ { "type": "Camera" } ] },
            { "name": "Main", "tag": "MainCamera", "components": [ { "type": "Camera", "viewport": [0.5, 0, 0.5, 1] } ] })",
         full + full / 2},
        {"a camera that only clears depth hides nothing",
         R"({ "name": "Under", "components": [ { "type": "Camera" } ] },
            { "name": "Main", "tag": "MainCamera", "components": [ { "type": "Camera", "clearFlags": "depth" } ] })",
         2 * full},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("Hidden" + std::to_string(n++), std::string(R"({ "objects": [ )") + c.objects + " ] }");
        engine->runFrame();
        EXPECT_EQ(rendererOf(*window).stats().pixelsDrawn, c.pixels);
    }
}

// ---- meshes ----------------------------------------------------------------------------------

const char* kBoxScene = R"({ "objects": [
    { "name": "Sun", "rotation": [0, 0, 0], "components": [ { "type": "Light", "shadows": false } ] },
    { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -6],
      "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1] } ] },
    { "name": "Box", "components": [ { "type": "MeshFilter", "primitive": "box", "size": [2, 2, 2] },
                                      { "type": "MeshRenderer", "color": [1, 1, 1, 1] } ] } ] })";

TEST_F(Gl, ChangedVerticesReachTheScreen) {
    open("Box", kBoxScene);
    EXPECT_GT(frame().brightness(W / 2, H / 2), 200.0f);
    auto* filter = engine->findObject("Box")->GetComponent<MeshFilter>();
    // Bend the object's own copy out of view; without a re-upload the old box stays on screen.
    Mesh& m = filter->mesh();
    for (Vec3& v : m.vertices) v.x += 50.0f;
    m.touch();
    EXPECT_LT(frame().brightness(W / 2, H / 2), 5.0f);
    for (Vec3& v : m.vertices) v.x -= 50.0f;
    m.touch();
    EXPECT_GT(frame().brightness(W / 2, H / 2), 200.0f);
    // An unchanged mesh is not sent again.
    unsigned uploads = rendererOf(*window).meshCache().uploads();
    frame();
    EXPECT_EQ(rendererOf(*window).meshCache().uploads(), uploads);
}

// ---- still views: only what changed is drawn again -----------------------------------------

// A camera that stays put over a turntable: a lit crate turning over a floor, casting its
// shadow there, and a ball off to the side that never moves.
const char* kTurntableScene = R"({ "objects": [
    { "name": "Look", "components": [ { "type": "RenderSettings", "fog": false } ] },
    { "name": "Sun", "rotation": [55, 30, 0], "components": [ { "type": "Light", "shadowStrength": 1 } ] },
    { "name": "Eye", "tag": "MainCamera", "position": [0, 4, -9], "rotation": [20, 0, 0],
      "components": [ { "type": "Camera" } ] },
    { "name": "Floor", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [30, 1, 30] },
                                      { "type": "MeshRenderer", "color": [0.7, 0.7, 0.7, 1] } ] },
    { "name": "Crate", "position": [0, 1.2, 0],
      "components": [ { "type": "MeshFilter", "primitive": "box", "size": [1.5, 1.5, 1.5] },
                      { "type": "MeshRenderer", "color": [0.8, 0.3, 0.2, 1] } ] },
    { "name": "Ball", "position": [4, 1, 2],
      "components": [ { "type": "MeshFilter", "primitive": "sphere", "size": [1.5, 1.5, 1.5] },
                      { "type": "MeshRenderer", "color": [0.2, 0.3, 0.8, 1] } ] } ] })";

// How many pixels of two pictures differ by more than a couple of levels in some channel.
// Depth buffers of the screen and of the cache may settle a hair-thin edge differently.
size_t differing(const Image& a, const Image& b) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.px.size() && i + 2 < b.px.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.px[i + c]) - int(b.px[i + c])) > 2) {
                ++n;
                break;
            }
    return n;
}

TEST_F(Gl, StillViewRedrawsOnlyWhatChangedAndLooksTheSame) {
    open("Turntable", kTurntableScene);
    GameObject* crate = engine->findObject("Crate");
    engine->runFrame();  // the view moved here from nothing: drawn straight to the screen
    EXPECT_FALSE(rendererOf(*window).stats().cachedView);
    engine->runFrame();  // the same view again: drawn whole into the cache
    EXPECT_TRUE(rendererOf(*window).stats().cachedView);
    EXPECT_EQ(rendererOf(*window).stats().pixelsDrawn, long(W) * H);

    // Nothing changes: nothing is drawn, and the picture stays.
    Image before = frame();
    EXPECT_EQ(rendererOf(*window).stats().pixelsDrawn, 0);
    EXPECT_EQ(rendererOf(*window).stats().shadowTexelsDrawn, 0);
    EXPECT_EQ(differing(before, frame()), 0u);

    // The crate turns a little every frame, as on the showroom's turntable: only around it
    // and its shadow is drawn again, and the shadow map only where the crate was and is.
    for (int i = 0; i < 12; ++i) {
        crate->rotateLocal(kUp, 7.0f);
        engine->runFrame();
        const auto& st = rendererOf(*window).stats();
        EXPECT_TRUE(st.cachedView);
        EXPECT_GT(st.pixelsDrawn, 0);
        EXPECT_LT(st.pixelsDrawn, long(W) * H / 3);
        EXPECT_GT(st.shadowTexelsDrawn, 0);
        EXPECT_LT(st.shadowTexelsDrawn, 1024L * 1024L / 50);
    }
    crate->rotateLocal(kUp, 7.0f);
    Image pieced = frame();

    // The same scene in the same state, drawn whole by a renderer that kept nothing.
    Quat turned = crate->localRotation();
    engine.reset();
    window.reset();
    window = gameWindow(W, H);
    ASSERT_TRUE(window->ok());
    freshEngine();
    open("Turntable again", kTurntableScene);
    engine->findObject("Crate")->setLocalRotation(turned);
    Image whole = frame();
    EXPECT_FALSE(rendererOf(*window).stats().cachedView);
    EXPECT_LT(differing(pieced, whole), size_t(W) * H / 1000) << "pieced-together frame differs from a whole one";
    // The crate, its shadow and the untouched ball all where they should be.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    Vec3 ball = cam->worldToScreenPoint(engine->findObject("Ball")->position(), W, H);
    EXPECT_EQ(pieced.at(ball), whole.at(ball));
}

TEST_F(Gl, AMovingCameraDrawsStraightToTheScreen) {
    open("Turntable", kTurntableScene);
    GameObject* eye = engine->findObject("Eye");
    for (int i = 0; i < 3; ++i) {
        eye->setPosition(eye->position() + Vec3(0.1f, 0.0f, 0.0f));
        engine->runFrame();
        EXPECT_FALSE(rendererOf(*window).stats().cachedView);
        EXPECT_EQ(rendererOf(*window).stats().pixelsDrawn, long(W) * H);
    }
}

// Opaque draws go near to far, so that the depth test spares the pixels behind them however
// costly their program; within a stretch of distance those of one program and texture stay
// together.
TEST(DrawOrder, NearFirstThenByProgramAndTextureWithinAStretch) {
    struct Item {
        const char* name;
        unsigned variant;
        const char* texture;
        float depth;
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a near costly draw before a far cheap one",
         {{"far ground", 0, "", 120.0f}, {"near rock", 7, "rock", 6.0f}},
         {"near rock", "far ground"}},
        {"one stretch: by program, then texture, then depth",
         {{"b2", 3, "b", 10.0f}, {"a1", 3, "a", 11.0f}, {"plain", 0, "", 10.5f}, {"a0", 3, "a", 9.0f}},
         {"plain", "a0", "a1", "b2"}},
        {"a stretch further on comes after, whatever its program",
         {{"far plain", 0, "", 40.0f}, {"near b", 3, "b", 9.0f}, {"near plain", 0, "", 10.0f}},
         {"near plain", "near b", "far plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MeshRenderer> looks(c.items.size());
        std::vector<render::DrawItem> items(c.items.size());
        std::vector<const render::DrawItem*> list;
        for (size_t i = 0; i < c.items.size(); ++i) {
            looks[i].texture.name = c.items[i].texture;
            items[i].look = &looks[i];
            items[i].variant = c.items[i].variant;
            items[i].sortDepth = c.items[i].depth;
            items[i].sortBand = render::depthBand(c.items[i].depth);
            list.push_back(&items[i]);
        }
        render::sortOpaque(list);
        std::vector<std::string> got;
        for (const render::DrawItem* d : list) got.push_back(c.items[static_cast<size_t>(d - items.data())].name);
        EXPECT_EQ(got, c.order);
    }
}

// What the overlay redraws over a still view: nothing when its draw lists are the same as the
// last frame's, the rectangle of a widget that changed (where it was and where it is), and
// everything when its lists change shape.
TEST(OverlayRedraw, FindsWhereTheDrawListsChanged) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(640, 360);
    unsigned char* pixels = nullptr;
    int tw = 0, th = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
    OverlayRedraw redraw;
    // Three panels; the middle one may move or change colour. Returns the change (y up).
    auto draw = [&](float middleX, ImU32 middleColour, bool extraWindow) {
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(255, 0, 0, 255), 6.0f);
        dl->AddRectFilled(ImVec2(middleX, 100), ImVec2(middleX + 50, 130), middleColour, 6.0f);
        dl->AddText(ImVec2(400, 300), IM_COL32_WHITE, "score 100");
        if (extraWindow) {
            ImGui::Begin("extra");
            ImGui::Text("a dialog");
            ImGui::End();
        }
        ImGui::Render();
        return redraw.changes(*ImGui::GetDrawData(), 640, 360);
    };
    const render::PixelRect whole{0, 0, 640, 360};
    auto same = [](const render::PixelRect& a, const render::PixelRect& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    EXPECT_TRUE(same(draw(200, IM_COL32_WHITE, false), whole)) << "nothing to compare with yet";
    EXPECT_TRUE(draw(200, IM_COL32_WHITE, false).empty());

    render::PixelRect recoloured = draw(200, IM_COL32(0, 255, 0, 255), false);
    EXPECT_LE(recoloured.x0, 200);
    EXPECT_GE(recoloured.x1, 250);
    EXPECT_LE(recoloured.y0, 360 - 130);  // y up: the panel's bottom edge
    EXPECT_GE(recoloured.y1, 360 - 100);
    EXPECT_LT(recoloured.area(), 80L * 50L) << "only the middle panel";

    render::PixelRect moved = draw(300, IM_COL32(0, 255, 0, 255), false);
    EXPECT_LE(moved.x0, 200) << "where it was";
    EXPECT_GE(moved.x1, 350) << "and where it is";
    EXPECT_GT(moved.y0, 360 - 100 - 40) << "not the top panel";
    EXPECT_LT(moved.x1, 400) << "not the text";

    // ImGui shows a new window from its second frame on, once it knows its size.
    render::PixelRect opened = draw(300, IM_COL32(0, 255, 0, 255), true);
    opened.add(draw(300, IM_COL32(0, 255, 0, 255), true));
    EXPECT_TRUE(same(opened, whole)) << "a window opened: a new draw list";

    // Clipping to a rectangle keeps every command inside it.
    ImDrawData& data = *ImGui::GetDrawData();
    OverlayRedraw::clipTo(data, {100, 200, 300, 300}, 360);
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (const ImDrawCmd& c : data.CmdLists[n]->CmdBuffer) {
            EXPECT_GE(c.ClipRect.x, 100.0f);
            EXPECT_LE(c.ClipRect.z, 300.0f);
            EXPECT_GE(c.ClipRect.y, 360.0f - 300.0f);
            EXPECT_LE(c.ClipRect.w, 360.0f - 200.0f);
        }
    ImGui::DestroyContext(ctx);
}

// The sun shines from behind the camera onto the box's near face. If culling kept the wrong
// faces, the camera would see the far face from inside, which faces away from the sun.
TEST_F(Gl, NearFacesDrawnWhateverTheScale) {
    struct Case {
        const char* name;
        Vec3 scale;
    };
    const Case cases[] = {{"plain", {1, 1, 1}}, {"mirrored in x", {-1, 1, 1}}, {"mirrored in z", {1, 1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(std::string("Box ") + c.name, kBoxScene);
        engine->findObject("Box")->setLocalScale(c.scale);
        Vec3 centre = frame().at(W / 2, H / 2);
        EXPECT_GT(centre.r, 200.0f);
    }
}

// A mirror's image (a draw turned over under the mirror) shows through the mirror's top and
// nowhere else: a part of it that the eye sees beside the mirror is not drawn there. Without
// the mirror the same turned-over box is an ordinary box, seen beside the disc.
TEST_F(Gl, AMirrorsImageShowsOnlyThroughTheMirror) {
    struct Case {
        const char* name;
        float mirror;
        bool imageBesideTheMirror;
    };
    const Case cases[] = {{"a mirror", 0.5f, false}, {"a plain disc", 0.0f, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scene = std::string(R"({ "objects": [
    { "name": "Eye", "tag": "MainCamera", "position": [0, 3, -6], "rotation": [25, 0, 0],
      "components": [ { "type": "Camera", "fieldOfView": 45, "clearFlags": "color", "backgroundColor": [0, 0, 0, 1] } ] },
    { "name": "Disc", "position": [0, 0.1, 0], "components": [ { "type": "MeshFilter", "primitive": "cylinder", "size": [1, 0.2, 1] },
        { "type": "MeshRenderer", "color": [0.2, 0.2, 0.2, 1], "emissive": 1, "mirror": )") +
                                  std::to_string(c.mirror) + R"( } ] },
    { "name": "Image", "position": [0, 0, 0], "scale": [1, -1, 1], "components": [
        { "type": "MeshFilter", "primitive": "box", "size": [2, 0.4, 0.6] },
        { "type": "MeshRenderer", "color": [1, 0, 0, 1], "emissive": 1, "castShadows": false } ] } ] })";
        open("Mirror" + std::to_string(n++), scene);
        Image img = frame();
        Camera* cam = Camera::main();
        ASSERT_TRUE(cam);
        // The box's end, a little under the mirror's top, where the eye's line to it crosses
        // the top's plane well outside the disc.
        Vec3 beside = img.at(cam->worldToScreenPoint({0.9f, 0.1f, -0.3f}, W, H));
        if (c.imageBesideTheMirror) EXPECT_GT(beside.r, 200.0f);
        else EXPECT_LT(beside.r, 20.0f) << "the image leaks out beside the mirror";
        if (c.mirror > 0.0f) {
            // The middle of the disc: its grey with the image's red over it.
            Vec3 through = img.at(cam->worldToScreenPoint({0.0f, 0.2f, 0.0f}, W, H));
            EXPECT_GT(through.r, through.g + 80.0f);
            EXPECT_GT(through.g, 15.0f) << "the mirror itself shows too";
        }
    }
}

// Textures by name: none is plain white, a missing one (or one reaching outside the texture
// folder) is the checker, so the face shows two greys instead of one colour.
// The darkest and brightest of every `step`th pixel of a rectangle.
std::pair<float, float> brightnessRange(const Image& img, int x0, int x1, int y0, int y1, int step) {
    float lo = 255, hi = 0;
    for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step) {
            lo = std::min(lo, img.brightness(x, y));
            hi = std::max(hi, img.brightness(x, y));
        }
    return {lo, hi};
}

TEST_F(Gl, TexturesByName) {
    struct Case {
        const char* texture;
        bool patterned;
    };
    const Case cases[] = {{"", false}, {"checker", true}, {"no such texture", true}, {"../../etc/passwd", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        open("Tex" + std::to_string(n++), std::string(R"({ "objects": [
            { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -2],
              "components": [ { "type": "Camera", "clearFlags": "color", "fieldOfView": 60 } ] },
            { "name": "Card", "rotation": [-90, 0, 0],
              "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [4, 1, 4] },
                              { "type": "MeshRenderer", "emissive": 1, "color": [1, 1, 1, 1], "texture": ")") +
                                 c.texture + R"(" } ] } ] })");
        Image img = frame();
        auto [lo, hi] = brightnessRange(img, W / 4, 3 * W / 4, H / 4, 3 * H / 4, 3);
        if (c.patterned) EXPECT_GT(hi - lo, 40.0f);
        else EXPECT_LT(hi - lo, 2.0f);
        EXPECT_GT(hi, 230.0f);
    }
}

// A card facing the camera that fills the middle of the view, with `look` in its renderer.
std::string cardScene(const std::string& look) {
    return std::string(R"({ "objects": [
        { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -2],
          "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60 } ] },
        { "name": "Sun", "rotation": [20, 10, 0], "components": [ { "type": "Light", "shadows": false } ] },
        { "name": "Card", "rotation": [-90, 0, 0],
          "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [4, 1, 4] },
                          { "type": "MeshRenderer", )") + look + R"( } ] } ] })";
}

// The textures the game makes at start-up reach the screen in their own colours (the kerb's
// red and white checker), and their relief shades a lit surface (riveted metal against a
// plain card).
TEST_F(Gl, GeneratedTexturesAndTheirReliefReachTheScreen) {
    open("Kerb", cardScene(R"("color": [1, 1, 1, 1], "emissive": 1, "texture": "kerb")"));
    Image img = frame();
    int red = 0, white = 0;
    for (int y = H / 4; y < 3 * H / 4; y += 4)
        for (int x = W / 4; x < 3 * W / 4; x += 4) {
            Vec3 c = img.at(x, y);
            if (c.r > 150 && c.g < 80 && c.b < 80) ++red;
            if (c.r > 190 && c.g > 190 && c.b > 190) ++white;
        }
    EXPECT_GT(red, 100) << "no red blocks";
    EXPECT_GT(white, 100) << "no white blocks";

    // Lit by the sun, the relief makes brightness vary; a plain card of the same colour does not.
    auto spread = [&](const std::string& look) {
        static int n = 0;
        open("Relief" + std::to_string(n++), cardScene(look));
        auto [lo, hi] = brightnessRange(frame(), W / 3, 2 * W / 3, H / 3, 2 * H / 3, 2);
        return hi - lo;
    };
    EXPECT_LT(spread(R"("color": [0.6, 0.6, 0.6, 1])"), 3.0f);
    EXPECT_GT(spread(R"("color": [1, 1, 1, 1], "texture": "metal")"), 25.0f);
}

// Every mipmap level of a generated texture is there down to one texel (a missing one leaves
// the texture incomplete, drawn black) and is what the GL's own mipmaps would be.
TEST_F(Gl, GeneratedTexturesCarryEveryMipmapLevel) {
    ASSERT_NE(window->renderer(), nullptr);
    for (const char* name : {"rock", "kerb", "cone"}) {
        SCOPED_TRACE(name);
        render::GeneratedTexture t = render::generateTexture(name, 1);
        GLuint made = window->renderer()->texture(name), reference = 0;
        ASSERT_NE(made, 0u);
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        int levels = 0;
        for (int size = t.width, level = 0; size >= 1; size /= 2, ++level, ++levels) {
            std::vector<unsigned char> ours(static_cast<size_t>(size) * size * 4), theirs(ours.size());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, made);
            GLint w = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            ASSERT_EQ(w, size) << "level " << level;
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, ours.data());
            glBindTexture(GL_TEXTURE_2D, reference);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
            // Drivers round the means their own way: a step or two of 255 is theirs to take.
            EXPECT_LE(worst, 2) << "level " << level;
        }
        EXPECT_GT(levels, 6);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &reference);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The sea moves: the same view a second of game time later is not the same picture.
TEST_F(Gl, WaterWavesMove) {
    open("Sea", R"({ "objects": [
        { "name": "Eye", "tag": "MainCamera", "position": [0, 4, -10], "rotation": [25, 0, 0],
          "components": [ { "type": "Camera", "fieldOfView": 60 } ] },
        { "name": "Sun", "rotation": [30, 20, 0], "components": [ { "type": "Light", "shadows": false } ] },
        { "name": "Sea", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [200, 1, 200] },
                                         { "type": "MeshRenderer", "color": [0.1, 0.3, 0.5, 1], "water": true } ] } ] })");
    Image a = frame();
    for (int i = 0; i < 60; ++i) engine->runFrame();
    Image b = frame();
    int changed = 0;
    for (int y = H / 2; y < H; y += 4)
        for (int x = 0; x < W; x += 4) changed += glm::length(a.at(x, y) - b.at(x, y)) > 6.0f;
    EXPECT_GT(changed, 50) << "the waves stood still";
}

// Particles and skid marks reach the screen: a burst of bright dust in front of the eye,
// and a dark strip laid on a light floor.
TEST_F(Gl, ParticlesAndSkidMarksReachTheScreen) {
    open("Fx", R"({ "objects": [
        { "name": "Eye", "tag": "MainCamera", "position": [0, 3, -6], "rotation": [25, 0, 0],
          "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60 } ] },
        { "name": "Floor", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [40, 1, 40] },
                                           { "type": "MeshRenderer", "color": [0.9, 0.9, 0.9, 1], "emissive": 1 } ] } ] })");
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    Vec3 strip = cam->worldToScreenPoint({0, 0, 0.5f}, W, H);
    Vec3 puff = cam->worldToScreenPoint({-2.5f, 1.5f, 0}, W, H);
    Image before = frame();
    for (int i = 0; i < 6; ++i) SkidMarks::extend(7, Vec3(0, 0, -1.0f + 0.5f * static_cast<float>(i)), Vec3(1, 0, 0), 0.4f, 1.0f);
    ParticleBurst b;
    b.kind = ParticleKind::Spray;
    b.position = Vec3(-2.5f, 1.5f, 0);
    b.velocity = Vec3(0);
    b.spread = 0.0f;
    b.count = 20;
    b.color = Vec4(1, 0.2f, 0.2f, 1);
    b.size = 0.8f;
    Particles::emit(b);
    Image after = frame();
    EXPECT_LT(after.brightness(static_cast<int>(strip.x), static_cast<int>(strip.y)),
              before.brightness(static_cast<int>(strip.x), static_cast<int>(strip.y)) - 60.0f)
        << "no skid mark on the floor";
    Vec3 c = after.at(puff);
    EXPECT_GT(c.r, c.g + 40.0f) << "no red spray where it was thrown";
    Particles::clear();
    SkidMarks::clear();
}

// A big splash over the preset's particle budget is thinned to within it (every second or
// third particle), not cut to nothing; High draws all of it.
TEST_F(Gl, ParticleBudgetThinsABigBurst) {
    open("Splash", R"({ "objects": [
        { "name": "Eye", "tag": "MainCamera", "position": [0, 3, -6], "rotation": [25, 0, 0],
          "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60 } ] } ] })");
    ParticleBurst b;
    b.kind = ParticleKind::Spray;
    b.position = Vec3(0, 1, 0);
    b.count = 200;  // the most one burst throws
    b.size = 0.2f;
    for (int i = 0; i < 6; ++i) Particles::emit(b);
    struct Case {
        graphics::Preset preset;
        int least, most;
    };
    const int budget = graphics::qualityOf(graphics::Preset::Low).particleBudget;
    for (Case c : {Case{graphics::Preset::High, 1200, 1200}, Case{graphics::Preset::Low, budget / 2, budget}}) {
        SCOPED_TRACE(graphics::presetName(c.preset));
        graphics::setPreset(c.preset);
        engine->runFrame();
        const int drawn = rendererOf(*window).stats().particlesDrawn;
        EXPECT_GE(drawn, c.least);
        EXPECT_LE(drawn, c.most);
    }
    Particles::clear();
}

// Smooth edges: a white card turned on black leaves steps of pure white and black with
// anti-aliasing off, and shades between them along its edges with four samples a pixel or
// with FXAA (the settings file chooses; a context without multisampling gets FXAA). The
// choice is logged once, when the renderer starts.
const char* const kEdgeScene = R"({ "objects": [
    { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -3],
      "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60 } ] },
    { "name": "Card", "rotation": [-90, 0, 20],
      "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [1.5, 1, 1.5] },
                      { "type": "MeshRenderer", "emissive": 1, "color": [1, 1, 1, 1] } ] } ] })";

TEST_F(Gl, AntialiasingSmoothsEdges) {
    struct Case {
        const char* setting;
        bool smooth;
        const char* logged;  // how the chosen line starts
    };
    const Case cases[] = {{"off", false, "Renderer: anti-aliasing: off"},
                          {"msaa", true, "Renderer: anti-aliasing: "},
                          {"fxaa", true, "Renderer: anti-aliasing: FXAA"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        engine.reset();
        window.reset();
        Settings::set("antialiasing", c.setting);
        log::Capture logged;
        window = gameWindow(W, H);
        ASSERT_TRUE(window->ok()) << window->error();
        freshEngine();
        open("Edge" + std::to_string(n++), kEdgeScene);
        Image img = frame();
        int between = 0, white = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float b = img.brightness(x, y);
                between += b > 30.0f && b < 225.0f;
                white += b >= 225.0f;
            }
        EXPECT_GT(white, W * H / 20) << "no card drawn";
        if (c.smooth) EXPECT_GT(between, 200) << "hard edges";
        else EXPECT_LT(between, 20) << "edges blended with anti-aliasing off";
        std::vector<std::string> chosen;
        for (const std::string& l : logged.lines())
            if (l.rfind("Renderer: anti-aliasing: ", 0) == 0) chosen.push_back(l);
        ASSERT_EQ(chosen.size(), 1u) << "the choice is logged once";
        EXPECT_EQ(chosen[0].rfind(c.logged, 0), 0u) << chosen[0];
    }
}

// The graphics preset reaches the renderer: Low draws the 3D scene at half the width and
// height and stretches it over the screen, so a white card's hard edges on black come out
// blurred; the widgets over it stay at the screen's own resolution, pixel for pixel the same
// as at High. Hard shadows and the plain water are shader variants of their own: each
// preset's program must build.
TEST_F(Gl, PresetsScaleTheSceneButNotTheWidgets) {
    UIModule ui;
    app::attachUI(ui, *window);
    engine->addModule(&ui);
    // Waves somewhere behind the eye keep the view from being still: a still view is drawn
    // into the frame cache, at full resolution, and only where it changed.
    open("Scaled", R"({ "objects": [
        { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light", "shadowStrength": 1 } ] },
        { "name": "Eye", "tag": "MainCamera", "position": [0, 0, -3],
          "components": [ { "type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 60 } ] },
        { "name": "Card", "rotation": [-90, 0, 20],
          "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [1.5, 1, 1.5] },
                          { "type": "MeshRenderer", "emissive": 1, "color": [1, 1, 1, 1] } ] },
        { "name": "Waves", "position": [0, 0, -20],
          "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [1, 1, 1] },
                          { "type": "MeshRenderer", "water": true } ] },
        { "name": "Canvas", "children": [
          { "name": "Label", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 10], "offsetMax": [0, 90] },
            { "type": "Text", "text": "SCORE 1234", "fontSize": 60 } ] } ] } ] })");
    struct Case {
        graphics::Preset preset;
        long pixels;
    };
    const Case cases[] = {{graphics::Preset::High, long(W) * H}, {graphics::Preset::Medium, long(W * 3 / 4) * (H * 3 / 4)},
                          {graphics::Preset::Low, long(W / 2) * (H / 2)}};
    std::vector<Image> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(graphics::presetName(c.preset));
        graphics::setPreset(c.preset);
        engine->runFrame();
        shots.push_back(frame());
        const Image& img = shots.back();
        EXPECT_EQ(rendererOf(*window).stats().pixelsDrawn, c.pixels);
        // Under the label (rows 0 to 90 of 360 reference rows: the top quarter): the widgets'
        // pixels are the same at every preset.
        int differ = 0, lit = 0;
        for (int y = 0; y < H / 4; ++y)
            for (int x = 0; x < W; ++x) {
                differ += img.at(x, y) != shots.front().at(x, y);
                lit += img.brightness(x, y) > 200.0f;
            }
        EXPECT_GT(lit, 300) << "no label drawn";
        EXPECT_EQ(differ, 0) << "the widgets were scaled with the scene";
        // The card's edges, below the label.
        int between = 0;
        for (int y = H / 3; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float b = img.brightness(x, y);
                between += b > 30.0f && b < 225.0f && img.at(x, y).b < img.at(x, y).r + 30.0f;
            }
        if (c.preset == graphics::Preset::High) EXPECT_LT(between, 40) << "High is not at full resolution";
        else EXPECT_GT(between, 200) << "the scene was not drawn at a lower resolution";
    }
    // Water and shadows under the lower presets: their own programs build and draw.
    open("Sea", R"({ "objects": [
        { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light", "shadowStrength": 1 } ] },
        { "name": "Eye", "tag": "MainCamera", "position": [0, 3, -6], "rotation": [20, 0, 0],
          "components": [ { "type": "Camera", "clearFlags": "sky" } ] },
        { "name": "Rock", "components": [ { "type": "MeshFilter", "primitive": "box", "size": [1, 4, 1] },
                                           { "type": "MeshRenderer", "color": [0.6, 0.5, 0.4, 1] } ] },
        { "name": "Sea", "components": [ { "type": "MeshFilter", "primitive": "plane", "size": [40, 1, 40] },
                                          { "type": "MeshRenderer", "water": true, "color": [0.1, 0.3, 0.5, 1] } ] } ] })");
    for (graphics::Preset p : {graphics::Preset::Low, graphics::Preset::Medium, graphics::Preset::High}) {
        SCOPED_TRACE(graphics::presetName(p));
        graphics::setPreset(p);
        Image img = frame();
        EXPECT_EQ(window->renderer()->error(), "");
        Vec3 sea = img.at(W / 2, H - 10);
        EXPECT_GT(sea.b, sea.r) << "no water drawn";
    }
}

// ---- screenshots -----------------------------------------------------------------------------

class EngineContext : public automation::Context {
public:
    explicit EngineContext(Engine& e) : e_(e) {}
    void runFrame(const std::function<void()>& input) override { e_.runFrame(input); }
    GameObject* resolveTarget(const std::string&, std::string*) override { return nullptr; }
    void print(const std::string&) override {}

private:
    Engine& e_;
};

TEST_F(Gl, ScreenshotCommand) {
    open("Box", kBoxScene);
    const automation::Handler* cmd = automation::findCommand("screenshot");
    ASSERT_TRUE(cmd);
    EngineContext ctx(*engine);
    std::string path = tempPath("command.png");
    fs::remove(path);
    long before = engine->frameCount();
    auto r = (*cmd)(ctx, {path});
    EXPECT_EQ(r.kind, automation::Result::Ok) << r.message;
    EXPECT_EQ(engine->frameCount(), before + 1);
    Image img = loadPng(path);
    EXPECT_EQ(img.w, W);
    EXPECT_GT(img.brightness(W / 2, H / 2), 200.0f);

    auto bad = (*cmd)(ctx, {"/nonexistent-dir/x.png"});
    EXPECT_EQ(bad.kind, automation::Result::Error);
    EXPECT_NE(bad.message.find("/nonexistent-dir/x.png"), std::string::npos);
    EXPECT_EQ((*cmd)(ctx, {}).kind, automation::Result::Error);
    fs::remove(path);
}

using Screenshot = EngineFixture;

TEST_F(Screenshot, NeedsAWindow) {
    ASSERT_EQ(WindowModule::current(), nullptr);
    Engine engine;
    EngineContext ctx(engine);
    const automation::Handler* cmd = automation::findCommand("screenshot");
    ASSERT_TRUE(cmd);
    auto r = (*cmd)(ctx, {tempPath("never.png")});
    EXPECT_EQ(r.kind, automation::Result::Error);
    EXPECT_EQ(r.message, "screenshot needs a window or --offscreen");
    EXPECT_FALSE(fs::exists(tempPath("never.png")));
}

// ---- input -----------------------------------------------------------------------------------

SDL_Event keyEvent(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST_F(Gl, KeysByName) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    const Case cases[] = {{SDLK_a, "A"},         {SDLK_z, "Z"},        {SDLK_ESCAPE, "Escape"},
                          {SDLK_AC_BACK, "Escape"}, {SDLK_SPACE, "Space"}, {SDLK_LEFT, "Left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::beginFrame();
        window->handleEvent(keyEvent(c.key, true));
        EXPECT_TRUE(Input::GetKey(c.name));
        EXPECT_TRUE(Input::GetKeyDown(c.name));
        Input::beginFrame();
        window->handleEvent(keyEvent(c.key, true, true));  // auto-repeat is not a new press
        EXPECT_FALSE(Input::GetKeyDown(c.name));
        window->handleEvent(keyEvent(c.key, false));
        EXPECT_FALSE(Input::GetKey(c.name));
    }
}

TEST_F(Gl, DriveFromKeysAndReleaseOnFocusLoss) {
    struct Case {
        std::vector<SDL_Keycode> held;
        float throttle, steer;
    };
    const Case cases[] = {
        {{}, 0, 0}, {{SDLK_UP}, 1, 0}, {{SDLK_w, SDLK_d}, 1, 1}, {{SDLK_DOWN, SDLK_LEFT}, -1, -1},
        {{SDLK_UP, SDLK_DOWN}, 0, 0},  // both pedals cancel
    };
    Input::setScriptDrive(std::nullopt);
    for (const auto& c : cases) {
        Input::beginFrame();
        for (SDL_Keycode k : c.held) window->handleEvent(keyEvent(k, true));
        window->beginFrame();
        EXPECT_FLOAT_EQ(Input::drive().throttle, c.throttle);
        EXPECT_FLOAT_EQ(Input::drive().steer, c.steer);
        Input::beginFrame();
        for (SDL_Keycode k : c.held) window->handleEvent(keyEvent(k, false));
    }
    // A tap between two frames steers for one frame, then lets go.
    Input::beginFrame();
    window->handleEvent(keyEvent(SDLK_LEFT, true));
    window->handleEvent(keyEvent(SDLK_LEFT, false));
    window->beginFrame();
    EXPECT_FLOAT_EQ(Input::drive().steer, -1.0f);
    Input::beginFrame();
    window->beginFrame();
    EXPECT_FLOAT_EQ(Input::drive().steer, 0.0f);
    // Alt-tab while holding the throttle: the release never arrives, the bike must stop.
    Input::beginFrame();
    window->handleEvent(keyEvent(SDLK_UP, true));
    window->beginFrame();
    Input::beginFrame();
    window->handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    window->beginFrame();
    EXPECT_FALSE(Input::GetKey("Up"));
    EXPECT_FLOAT_EQ(Input::drive().throttle, 0.0f);
}

TEST_F(Gl, MouseMotionIsPerFrameAndListenersSeeEveryEvent) {
    std::vector<Uint32> seen;
    window->beginFrame();  // the window's own start-up events
    int id = window->addEventListener([&](const SDL_Event& e) {
        if (e.type == SDL_MOUSEMOTION) seen.push_back(e.type);
    });
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 10;
    m.motion.yrel = 5;
    Input::beginFrame();
    window->handleEvent(m);
    window->handleEvent(m);
    window->beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);  // moving down the screen is negative
    Input::beginFrame();
    window->beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_MOUSEMOTION, SDL_MOUSEMOTION}));
    window->removeEventListener(id);
    window->handleEvent(m);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Gl, QuitEventsEndTheGame) {
    for (bool close : {false, true}) {
        freshEngine();
        SDL_Event e{};
        if (close) e = windowEvent(SDL_WINDOWEVENT_CLOSE);
        else e.type = SDL_QUIT;
        EXPECT_FALSE(engine->quitRequested());
        window->handleEvent(e);
        EXPECT_TRUE(engine->quitRequested());
    }
}

// A virtual gamepad: left stick steers past a dead zone, the triggers are throttle and brake.
TEST_F(Gl, GamepadDrives) {
    // The offscreen window never has focus, and SDL drops pad input for unfocused programs.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_TRUE(joy);
    Input::setScriptDrive(std::nullopt);
    struct Case {
        const char* name;
        Sint16 leftX, rightTrigger, leftTrigger;
        float throttle, steer;
    };
    // A virtual pad's triggers rest at the bottom of the raw range.
    const Sint16 up = -32768, down = 32767;
    const Case cases[] = {
        {"at rest", 0, up, up, 0, 0},
        {"a nudge inside the dead zone", 3000, up, up, 0, 0},
        {"full right and full throttle", 32767, down, up, 1, 1},
        {"full left and braking", -32768, up, down, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, c.leftX);
        SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, c.rightTrigger);
        SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.leftTrigger);
        window->beginFrame();
        EXPECT_NEAR(Input::drive().throttle, c.throttle, 1e-3f);
        EXPECT_NEAR(Input::drive().steer, c.steer, 1e-3f);
    }
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    window->beginFrame();
    EXPECT_FLOAT_EQ(Input::drive().steer, 0.0f);
}

// ---- minimising and pacing -------------------------------------------------------------------

TEST_F(Gl, MinimisedWindowPausesFramesAndSound) {
    auto audio = makeAudioModule();
    if (!audio->hasDevice()) GTEST_SKIP() << "no sound device here";
    auto* speaker = engine->createObject("Speaker")->AddComponent<AudioSource>();
    speaker->clip = {"engine"};
    speaker->loop = true;
    speaker->Play();
    AudioListener::setVolume(0.77f);  // the game's listener volume
    const int master = Mix_MasterVolume(-1);

    window->setFrameRateCap(60);
    window->beginFrame();  // the window's own start-up events (shown, exposed)
    window->measureFrame();
    window->handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(window->minimised());
    EXPECT_GE(Mix_Paused(-1), 1) << "the loop plays on while minimised";

    std::thread restorer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event e = windowEvent(SDL_WINDOWEVENT_RESTORED);
        SDL_PushEvent(&e);
    });
    auto start = std::chrono::steady_clock::now();
    double frame = window->measureFrame();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    restorer.join();
    EXPECT_GE(waited, 0.25) << "frames went on while minimised";
    EXPECT_LT(frame, 0.05) << "the time away must not count as a frame";
    EXPECT_FALSE(window->minimised());
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_MasterVolume(-1), master) << "the listener volume is the game's";
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.77f);

    speaker->Stop();
    AudioListener::setVolume(1.0f);
}

TEST_F(Gl, FrameRateCap) {
    window->setFrameRateCap(60);
    window->measureFrame();
    for (int i = 0; i < 5; ++i) EXPECT_GE(window->measureFrame(), 1.0 / 60.0 - 0.001);
}

// ---- screen and device -----------------------------------------------------------------------

TEST_F(Gl, DeviceBackendIsTheWindow) {
    EXPECT_EQ(Screen::width(), window->drawableWidth());
    EXPECT_EQ(Screen::height(), window->drawableHeight());
    EXPECT_EQ(Screen::width(), W);
    Screen::setSleepTimeout(Screen::kNeverSleep);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    Screen::setSleepTimeout(0);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    engine.reset();
    window.reset();
    EXPECT_EQ(&device(), static_cast<DeviceBackend*>(&headlessDevice()));
}

// The address goes to the desktop's opener as one argument, untouched by any shell.
TEST_F(Gl, OpenURLReachesTheOpenerVerbatim) {
    fs::path dir = tempPath("fake-opener");
    fs::create_directories(dir);
    fs::path got = dir / "got.txt", pwned = dir / "pwned";
    fs::remove(got);
    fs::remove(pwned);
    {
        std::ofstream s(dir / "xdg-open");
        s << "#!/bin/sh\nprintf '%s' \"$1\" > '" << got.string() << ".tmp' && mv '" << got.string() << ".tmp' '"
          << got.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    const std::string url = "https://example.com/a?b=1&c=`touch${IFS}" + pwned.string() + "`;d";
    Application::OpenURL(url);
    for (int i = 0; i < 100 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(fs::exists(got)) << "the opener was never started";
    std::stringstream text;
    text << std::ifstream(got).rdbuf();
    EXPECT_EQ(text.str(), url);
    EXPECT_FALSE(fs::exists(pwned));
    fs::remove_all(dir);
}

}  // namespace
