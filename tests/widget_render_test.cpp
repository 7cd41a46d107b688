// The widget test scene drawn by the game itself, offscreen, and looked at loosely: not
// blank, and each widget's colour where the layout puts it; and a menu dialog over its menu.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

struct Pixel {
    int r, g, b;
};

// The game run offscreen on `scene` with `script` (its last line a screenshot to SHOT), and
// the path of the picture; empty, with `skip` saying why, where this build or machine has
// no GL.
std::string shotOf(const std::string& scene, const std::string& script, std::string& skip) {
    // The game opens GL, whose drivers leak past exit: no leak checks for it, however this
    // test was started.
    const std::string game = std::string("ASAN_OPTIONS=detect_leaks=0 ") + RAMPRIDER_GAME_BINARY;
    if (std::system((game + " --has-window >/dev/null 2>&1").c_str()) != 0) {
        skip = "this build cannot open a window";
        return {};
    }
    // Files of this process only: other build trees may run this test at the same time.
    const std::string base = ::testing::TempDir() + "ramprider_widget_test_" + std::to_string(getpid());
    const std::string shot = base + ".png";
    const std::string scriptPath = base + ".script";
    const std::string prefs = base + ".sqlite3";
    std::remove(shot.c_str());
    std::remove(prefs.c_str());
    {
        std::string text = script;
        for (size_t at; (at = text.find("SHOT")) != std::string::npos;) text.replace(at, 4, "\"" + shot + "\"");
        std::ofstream(scriptPath) << text;
    }
    std::string cmd = "SDL_AUDIODRIVER=dummy " + game + " --offscreen --scene \"" + scene + "\" --script \"" + scriptPath +
                      "\" --prefs \"" + prefs + "\" --log /dev/null";
    int rc = std::system(cmd.c_str());
    std::remove(scriptPath.c_str());
    std::remove(prefs.c_str());
    if (rc != 0 && !std::ifstream(shot)) {
        skip = "no offscreen GL here (exit " + std::to_string(rc) + ")";
        return {};
    }
    EXPECT_EQ(rc, 0);
    return shot;
}

TEST(WidgetRender, WidgetTestSceneDrawsWhereTheLayoutSays) {
    std::string skip;
    const std::string shot =
        shotOf("Widget Test", "wait-scene \"Widget Test\" 5\nset-field ProgressBar.value 62\nadvance 0.6\nscreenshot SHOT\n", skip);
    if (shot.empty()) GTEST_SKIP() << skip;

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    auto at = [&](int x, int y) {
        unsigned char* p = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return Pixel{p[0], p[1], p[2]};
    };
    struct Spot {
        const char* what;
        int x, y;
        bool (*looks)(Pixel);
    } spots[] = {
        {"background", 100, 300, [](Pixel p) { return p.r < 40 && p.g < 40 && p.b < 60; }},
        {"dialog panel", 340, 180, [](Pixel p) { return p.b > 55 && p.b < 90 && p.r < 60; }},
        {"Play button", 400, 500, [](Pixel p) { return p.g > 150 && p.r < 90 && p.b < 120; }},
        {"Garage button", 880, 500, [](Pixel p) { return p.b > 180 && p.r < 90; }},
        {"progress fill (62 %)", 400, 260, [](Pixel p) { return p.r > 200 && p.g > 140 && p.b < 80; }},
        {"progress back", 880, 260, [](Pixel p) { return p.r < 40 && p.b < 50; }},
        {"toggle, on", 845, 320, [](Pixel p) { return p.g > 150 && p.r < 100; }},
        {"faded group, half see-through", 40, 666, [](Pixel p) { return p.r > 90 && p.r < 200 && p.g < 80; }},
        {"title text", 640, 48, [](Pixel p) { return p.r + p.g + p.b > 300; }},
    };
    for (auto& s : spots) {
        Pixel p = at(s.x, s.y);
        EXPECT_TRUE(s.looks(p)) << s.what << " at (" << s.x << ", " << s.y << ") is " << p.r << "," << p.g << "," << p.b;
    }
    stbi_image_free(px);
    std::remove(shot.c_str());
}

// The main menu's dialogs cover the menu whole: its big orange title, beside and above the
// box, does not read through (it did through a shade of 0.8, and still showed at 0.97).
TEST(WidgetRender, TheMenuTitleDoesNotReadThroughTheRateDialog) {
    std::string skip;
    const std::string shot = shotOf("Main Menu",
                                    "wait-scene \"Main Menu\" 10\nadvance 0.5\ncall MainMenu.ShowRateDialog\n"
                                    "advance 1\nscreenshot SHOT\n",
                                    skip);
    if (shot.empty()) GTEST_SKIP() << skip;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    // The title spans 40..640 across and 112..232 down; the dialog's box 320..960 and 190..530.
    struct Area {
        int x0, x1, y0, y1;
    } areas[] = {{40, 640, 112, 186}, {40, 316, 112, 232}};
    int lo = 255, hi = 0;
    for (const Area& a : areas)
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) {
                const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
                const int luma = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
                lo = std::min(lo, luma);
                hi = std::max(hi, luma);
            }
    EXPECT_LE(hi - lo, 3) << "the title's letters show through, " << lo << " to " << hi << " of 255";
    stbi_image_free(px);
    std::remove(shot.c_str());
}

}  // namespace
