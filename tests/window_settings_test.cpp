// The window's side of the player's setup: the size it opens at, what it writes into the
// settings file, and the gamepad's and the keyboard's events turned into the game's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/input.h"
#include "engine/settings.h"
#include "backends/window/window.h"
#include "tests/engine_fixture.h"

namespace fs = std::filesystem;
using rp::WindowModule;

namespace {

std::string tempDir(const std::string& name) {
    fs::path p = fs::path(::testing::TempDir()) / ("ramprider_window_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WindowSize, OpensAsAskedWhenItFitsElseTheLargest16By9) {
    using S = WindowModule::Size;
    struct Case {
        S want, usable, got;
    } cases[] = {
        {{1280, 720}, {1920, 1050}, {1280, 720}},  // a large screen: the default size
        {{1280, 720}, {800, 480}, {800, 450}},     // a small one: as wide as it is
        {{1280, 720}, {1280, 690}, {1226, 689}},   // a panel takes some height: as tall as is left
        {{1000, 700}, {1920, 1080}, {1000, 700}},  // a player's own size that fits stays as it is
        {{3000, 1000}, {1920, 1080}, {1920, 1080}},
        {{100, 50}, {1920, 1080}, {480, 270}},     // never below the smallest window
        {{1280, 720}, {300, 200}, {480, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.want.w) + "x" + std::to_string(c.want.h) + " in " + std::to_string(c.usable.w) +
                     "x" + std::to_string(c.usable.h));
        EXPECT_EQ(WindowModule::fitWindow(c.want, c.usable), c.got);
    }
}

TEST(SettingsSave, ReplacesItsKeysAndKeepsEveryOtherLine) {
    FreshProcess fresh;
    std::string dir = tempDir("save");
    std::string path = dir + "/settings.ini";
    {
        std::ofstream out(path);
        out << "# the shop\nstore_url = https://example.com/x\nwindow.width=640\nnot a line\n";
    }
    rp::Settings::load(path);
    ASSERT_TRUE(rp::Settings::save({{"window.width", "800"}, {"window.fullscreen", "true"}}));
    EXPECT_EQ(slurp(path),
              "# the shop\nstore_url = https://example.com/x\nwindow.width = 800\nnot a line\nwindow.fullscreen = true\n");
    EXPECT_EQ(rp::Settings::get("window.fullscreen", ""), "true");
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "settings.ini") << "nothing left beside it";

    // No file yet, nor its folder: both are made.
    std::string fresh2 = dir + "/new/deeper/settings.ini";
    ASSERT_TRUE(rp::Settings::save({{"window.width", "1"}}, fresh2));
    EXPECT_EQ(slurp(fresh2), "window.width = 1\n");

    // A file behind a link is written where it lives; the link stays a link.
    std::string link = dir + "/link.ini";
    fs::create_symlink(path, link);
    ASSERT_TRUE(rp::Settings::save({{"window.height", "450"}}, link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(slurp(path).find("window.height = 450\n"), std::string::npos);

    // A folder that cannot be written: false, the file as it was.
    if (getuid() != 0) {
        std::string locked = dir + "/locked";
        fs::create_directories(locked);
        {
            std::ofstream(locked + "/settings.ini") << "a = b\n";
        }
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(rp::Settings::save({{"a", "c"}}, locked + "/settings.ini"));
        EXPECT_EQ(slurp(locked + "/settings.ini"), "a = b\n");
        fs::permissions(locked, fs::perms::owner_all);
    }
    fs::remove_all(dir);
}

// A gamepad's buttons arrive as SDL controller events; the game reads them by their own names
// and as the keys they stand for. The keyboard's Return, Tab and Backspace too.
TEST(WindowEvents, PadButtonsAndKeysBecomeTheGamesKeys) {
    FreshProcess fresh;
    WindowModule w(320, 180, false, true);
    if (!w.ok()) GTEST_SKIP() << "no window here: " << w.error();
    auto pad = [&](Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = button;
        w.handleEvent(e);
    };
    auto key = [&](SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        w.handleEvent(e);
    };
    struct Case {
        Uint8 button;
        const char* name;
        const char* reads;  // the key it also reads as
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "PadA", "PadA"},          {SDL_CONTROLLER_BUTTON_B, "PadB", "Escape"},
        {SDL_CONTROLLER_BUTTON_X, "PadX", "PadX"},          {SDL_CONTROLLER_BUTTON_Y, "PadY", "PadY"},
        {SDL_CONTROLLER_BUTTON_START, "PadStart", "PadStart"}, {SDL_CONTROLLER_BUTTON_DPAD_UP, "PadUp", "Up"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "PadDown", "Down"}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "PadLeft", "Left"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "PadRight", "Right"}, {SDL_CONTROLLER_BUTTON_BACK, "Escape", "Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::Input::beginFrame();
        pad(c.button, true);
        EXPECT_TRUE(rp::Input::GetKeyDown(c.name));
        EXPECT_TRUE(rp::Input::GetKey(c.reads));
        EXPECT_EQ(rp::Input::lastSource(), rp::Input::Source::Pad);
        pad(c.button, false);
        rp::Input::beginFrame();
        EXPECT_FALSE(rp::Input::GetKey(c.reads));
    }
    for (auto [k, name] : {std::pair{SDLK_RETURN, "Return"}, {SDLK_KP_ENTER, "Return"}, {SDLK_TAB, "Tab"},
                           {SDLK_BACKSPACE, "Backspace"}}) {
        SCOPED_TRACE(name);
        key(k, true);
        EXPECT_TRUE(rp::Input::GetKeyDown(name));
        key(k, false);
        rp::Input::beginFrame();
        EXPECT_FALSE(rp::Input::GetKey(name));
    }
}

}  // namespace
