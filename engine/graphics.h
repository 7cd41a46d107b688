#pragma once
// Graphics presets and the automatic render scale of the 3D scene.
//
// A preset names what it changes (quality()): the render scale of the 3D scene, how near a
// texture's relief and shine are drawn, whether water mirrors the sky, the shadow map's size
// and filter, how many particles are drawn and the anti-aliasing. The widgets and text are
// drawn over the scaled scene at the screen's full resolution, whatever the preset.
//
// Auto takes Medium's features and picks the scale from the measured frame time (AutoScale),
// so that the frame holds the cap where the machine can; it starts from the scale it last
// settled on on this machine (kept in the preference store).
//
// The player's choice is kept in the preference store with the sound volumes; until there is
// one, the settings file's "graphics = auto|low|medium|high" chooses (default auto).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp::graphics {

enum class Preset { Auto, Low, Medium, High };

std::optional<Preset> presetFromName(std::string_view name);  // "auto", "low", "medium", "high"
const char* presetName(Preset p);

struct Quality {
    float renderScale = 1.0f;      // of the 3D scene's width and height; 1 full resolution
    float reliefDistance = 70.0f;  // metres within which textures show relief and shine; 0 never
    bool reflections = true;       // water mirrors the sky (else a plain tint of it)
    int shadowMapSize = 1024;      // texels a side
    bool softShadows = true;       // four taps blended (else one: hard edges)
    int particleBudget = 4096;     // at most this many effect particles drawn a frame
    // "auto", "msaa", "fxaa" or "off", as the settings file's "antialiasing" key; the file's
    // own value wins over the preset's where it is given.
    std::string antialiasing = "auto";
};

// The features of a preset at its own scale (Auto: Medium's, at full scale).
Quality qualityOf(Preset p);

// Chooses the scale in steps from the frame times it is given. A step down when the frames
// run over the budget, as far as the measured time says is needed; a step up only when the
// next step would still fit with room to spare, and not for a while after a step down. A
// step up that has to be taken back doubles that wait, so a machine on the edge does not
// pump between two scales.
struct AutoScaleTuning {
    double budget = 1.0 / 60.0;  // seconds a frame at the cap
    int window = 30;             // frames judged together (their median)
    double lowerAbove = 1.08;    // of the budget: slower than about 55 frames a second
    double raiseBelow = 0.80;    // of the budget, what the next step up is expected to take
    int holdAfterLower = 180;    // frames before a step up may follow a step down
    int maxHold = 60 * 60;
};

class AutoScale {
public:
    using Tuning = AutoScaleTuning;
    // The scales it steps between, largest first.
    static const std::vector<float>& steps();
    // The smallest scale that still reads: the scene never fewer than 360 rows (640 × 360 on a
    // 720p screen), and never under a quarter of the screen's size.
    static float floorFor(int drawableHeight);

    explicit AutoScale(float start = 1.0f, float floor = 0.5f, Tuning tuning = {});

    // One drawn frame's time, the wait for the frame cap left out. True when the scale changed.
    bool frame(double seconds);
    // A new floor (the screen's size changed): the scale comes up to it if it was below.
    void setFloor(float floor);
    float scale() const { return steps()[step_]; }
    float floor() const { return steps()[floorStep_]; }
    // Why the scale is what it is, for the log.
    const std::string& reason() const { return reason_; }

private:
    static size_t stepAtLeast(float scale);
    void change(size_t to, double median, const char* why);
    Tuning t_;
    size_t step_ = 0;
    size_t floorStep_ = 0;
    std::vector<double> times_;
    int sinceLower_ = 1 << 30;
    int hold_ = 0;
    bool lastWasRaise_ = false;
    int sinceRaise_ = 1 << 30;
    std::string reason_;
};

// The preset in force and the scale the renderer draws the scene at this frame.
Preset preset();
// Chosen in the settings panel: in force at once, and kept in the preference store.
void setPreset(Preset p);
// The preset from the store, else the settings file (after Settings::load and the store).
void loadSaved();
// Where Auto starts on a machine that kept no scale yet, for a screen of `pixelRatio` pixels to
// the point: full resolution up to two, and two pixels to the point beyond that (a phone's
// page at three has 2.25 times the pixels of two, which at arm's length show no more of the
// scene); the measured frames move it from there. 1 for a ratio that makes no sense.
float firstScaleFor(double pixelRatio);
// Set by the platform before loadSaved (the browser, from its device pixel ratio).
void setFirstScale(float scale);
// What the renderer draws with: the preset's features; under Auto, the automatic scale.
Quality current();
// The window reports each frame drawn in full (`seconds` its work, the cap's wait left out)
// at `drawableHeight` rows; under Auto the scale follows. Logs each change and why, and keeps
// the new scale in the store as the next start on this machine.
void frameDrawn(double seconds, int drawableHeight);
// Back to the state before loadSaved (rp::resetProcessState, tests).
void reset();

// The preference store's keys.
inline constexpr const char* kPresetKey = "GraphicsPreset";
inline constexpr const char* kAutoScaleKey = "GraphicsAutoScale";

}  // namespace rp::graphics
