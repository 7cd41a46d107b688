#pragma once
// Input: keys held, pointer movement axes and the vehicle axes. The window module feeds it
// from real devices; the automation feeds it from scripts. While a full-screen ad covers the
// screen the game gets no key or pointer input.
#include <string>
#include <optional>
#include <string_view>

#include "engine/math.h"

namespace rp::Input {

// Keys by name: "Escape" (the back key), "Space", "Return", "Tab", "Backspace", "Up", "Down",
// "Left", "Right", letters "A".."Z", and a gamepad's buttons "PadA", "PadB", "PadX", "PadY",
// "PadStart", "PadUp", "PadDown", "PadLeft", "PadRight". A pad button also reads as the key it
// stands for: PadB is the back key ("Escape"), the d-pad the arrows, so every reader of those
// keys answers the pad as well.
// A key that went down counts as held for at least the frame it went down in, even when it
// came back up within that frame.
bool GetKey(std::string_view name);
bool GetKeyDown(std::string_view name);  // went down this frame
void setKey(std::string_view name, bool down);
// The key's press has been acted on: it reads as up, for everyone, until it is pressed again
// (a panel that shut on the back key must not also pass it on to the screen beneath).
void useKey(std::string_view name);
// Held by the player, whether or not its press has been acted on (useKey).
bool heldDown(std::string_view name);
// Hands a key acted on back to every reader for as long as it stays held: the press that
// closed a panel goes on as the game's own once the screen beneath is ready for it.
void restoreKey(std::string_view name);
// Went down this frame, even while input is withheld: for what covers the screen (an ad's
// close on the back key), never for the game.
bool pressedThrough(std::string_view name);
// Whether a drive key this frame steers a bike (bikes say so as they ride, readers see the
// latest frame's answer): the arrows then ride, and leave the widgets' focus alone.
void noteRiding();
bool riding();
// "Mouse X" and "Mouse Y": pointer movement of this frame.
float GetAxis(std::string_view axis);
void setAxis(std::string_view axis, float value);
// Called at the start of each frame by the engine's input module: clears per-frame state.
void beginFrame();
// Everything let go and unblocked, as at start-up (rp::resetProcessState, engine/process_reset.h).
void reset();

// The rider's controls, −1 to 1, from keys, a gamepad, touch buttons or a script.
struct DriveInput {
    float throttle = 0.0f;
    float steer = 0.0f;
    // All-or-nothing steering (keys, on-screen buttons, a rider limited to them), which the
    // vehicle eases in and out; false for a stick or a script's value, taken as it is.
    bool digitalSteer = false;
};
// A script's drive when one is set; otherwise the arrow and WASD keys (Up/W throttle,
// Down/S brake, Left/A and Right/D steer), digital, plus the gamepad's analogue axes.
DriveInput drive();
void setScriptDrive(std::optional<DriveInput> d);
// The gamepad's axes (the window module feeds them every frame); nothing under a full-screen ad.
void setDeviceDrive(DriveInput d);
DriveInput deviceDrive();

// What the player used last: the keyboard, a gamepad, or a touch (a finger, or the mouse
// standing in for one). The on-screen driving buttons show for touch and hide otherwise.
enum class Source { None, Keys, Pad, Touch };
void noteSource(Source s);
Source lastSource();

// A full-screen ad is up: input is withheld from the game (keys, pointer and the devices'
// drive axes; a script's drive goes on, as its calls do).
void setBlocked(bool blocked);
bool blocked();

}  // namespace rp::Input
