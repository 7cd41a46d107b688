// What a full-screen ad withholds: the player's keys, pointer axes and drive devices, but not
// a script's hands, which act like its calls.
#include <gtest/gtest.h>

#include "engine/input.h"

using namespace rp;

TEST(Input, AFullScreenAdWithholdsThePlayersInputOnly) {
    struct Case {
        const char* what;
        bool blocked;
        bool scripted;
        float throttle;  // what the vehicle gets
    } cases[] = {
        {"device, free", false, false, 0.7f},
        {"device, under an ad", true, false, 0.0f},
        {"script, free", false, true, 1.0f},
        {"script, under an ad", true, true, 1.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input::setDeviceDrive({0.7f, 0.2f});
        Input::setScriptDrive(c.scripted ? std::optional<Input::DriveInput>(Input::DriveInput{1.0f, -1.0f})
                                         : std::nullopt);
        Input::setBlocked(c.blocked);
        EXPECT_FLOAT_EQ(Input::drive().throttle, c.throttle);
    }
    Input::setScriptDrive(std::nullopt);
    Input::setDeviceDrive({});

    Input::setKey("Escape", true);
    Input::setAxis("Mouse X", 3.0f);
    Input::setBlocked(true);
    EXPECT_FALSE(Input::GetKey("Escape"));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    Input::setBlocked(false);
    EXPECT_TRUE(Input::GetKey("Escape"));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    Input::setKey("Escape", false);
    Input::beginFrame();
}

// A tap shorter than a frame (down and up in the same batch of events) is seen for one frame.
TEST(Input, AKeyTappedWithinOneFrameIsHeldForThatFrame) {
    Input::beginFrame();
    Input::setKey("Left", true);
    Input::setKey("Left", false);
    EXPECT_TRUE(Input::GetKey("Left"));
    EXPECT_TRUE(Input::GetKeyDown("Left"));
    Input::beginFrame();
    EXPECT_FALSE(Input::GetKey("Left"));
    EXPECT_FALSE(Input::GetKeyDown("Left"));
    // Down, up and down again in one frame: still held afterwards.
    Input::setKey("Up", true);
    Input::setKey("Up", false);
    Input::setKey("Up", true);
    Input::beginFrame();
    EXPECT_TRUE(Input::GetKey("Up"));
    // A key held from an earlier frame lets go at once.
    Input::setKey("Up", false);
    EXPECT_FALSE(Input::GetKey("Up"));
}

// The pad's buttons read as the keys they stand for; a key acted on (useKey) reads as up to
// everyone until it is pressed again, the pad's alias with it; an ad withholds keys from the
// game but not from what covers the screen.
TEST(Input, PadButtonsStandForKeysAndAUsedKeyStaysUpUntilPressedAgain) {
    Input::reset();
    struct Case {
        const char* pad;
        const char* key;
    } aliases[] = {{"PadB", "Escape"}, {"PadUp", "Up"}, {"PadDown", "Down"}, {"PadLeft", "Left"}, {"PadRight", "Right"}};
    for (const Case& c : aliases) {
        SCOPED_TRACE(c.pad);
        Input::setKey(c.pad, true);
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKey(c.pad));
        Input::beginFrame();
        EXPECT_TRUE(Input::GetKey(c.key));
        EXPECT_FALSE(Input::GetKeyDown(c.key));
        Input::setKey(c.pad, false);
        EXPECT_FALSE(Input::GetKey(c.key));
    }
    EXPECT_FALSE(Input::GetKey("PadA")) << "A is a button of its own";
    // The d-pad rides as the arrows do.
    Input::setKey("PadUp", true);
    EXPECT_FLOAT_EQ(Input::drive().throttle, 1.0f);
    Input::setKey("PadUp", false);

    // Used while held: up for everyone, the alias too; a release and a new press bring it back.
    Input::setKey("PadB", true);
    Input::useKey("Escape");
    EXPECT_FALSE(Input::GetKey("Escape"));
    EXPECT_FALSE(Input::GetKeyDown("Escape"));
    EXPECT_FALSE(Input::GetKey("PadB"));
    Input::beginFrame();
    EXPECT_FALSE(Input::GetKey("Escape")) << "still held, still used";
    Input::setKey("PadB", false);
    Input::setKey("PadB", true);
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    Input::setKey("PadB", false);
    Input::beginFrame();

    // A tap used in its own frame is gone by the next.
    Input::setKey("Return", true);
    Input::setKey("Return", false);
    Input::useKey("Return");
    EXPECT_FALSE(Input::GetKey("Return"));
    Input::beginFrame();
    Input::setKey("Return", true);
    EXPECT_TRUE(Input::GetKeyDown("Return"));
    Input::setKey("Return", false);
    Input::beginFrame();

    Input::setBlocked(true);
    Input::setKey("Escape", true);
    EXPECT_FALSE(Input::GetKeyDown("Escape"));
    EXPECT_TRUE(Input::pressedThrough("Escape"));
    Input::setBlocked(false);
    Input::reset();
}
