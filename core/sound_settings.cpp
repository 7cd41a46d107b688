/*
 * Runs the settings panel: its buttons change the music and effects volumes, the graphics preset
 * and the ghost switch. The component keeps no copy of these values; each setter hands the change
 * to the audio mix, the graphics module or the ghost code, and show() reads them back into the
 * widgets. Instances list themselves in Awake() and leave in OnDestroy(), so that anyOpen() can
 * tell whether a panel is up.
 */
#include "core/sound_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/ghost_record.h"
#include "engine/audio.h"
#include "engine/graphics.h"
#include "engine/input.h"

namespace {
constexpr int kStep = 10;

// A static inside the function exists from the first call on, whatever order the files' globals
// are set up in. The pointers are not owned.
std::vector<SoundSettings*>& live() {
    static std::vector<SoundSettings*> all;
    return all;
}

// Rounds instead of truncating: 70% read as 69 would step up to 70 and the button would seem dead.
int percentOf(float v) { return static_cast<int>(std::lround(v * 100.0f)); }
// One step up or down from where the volume is, landing on a whole step.
int stepped(float v, int direction) {
    int p = percentOf(v);
    // Going up rounds down first and going down rounds up first, so 73 goes to 80 or 70, while 70
    // goes to 80 or 60. The clamp holds the ends at 0 and 100.
    int base = direction > 0 ? (p / kStep) * kStep : ((p + kStep - 1) / kStep) * kStep;
    return std::clamp(base + direction * kStep, 0, 100);
}

constexpr rp::graphics::Preset kPresetOrder[] = {rp::graphics::Preset::Auto, rp::graphics::Preset::Low,
                                                  rp::graphics::Preset::Medium, rp::graphics::Preset::High};
constexpr int kPresets = static_cast<int>(std::size(kPresetOrder));

rp::graphics::Preset presetAfter(rp::graphics::Preset p, int direction) {
    int i = 0;
    while (i < kPresets && kPresetOrder[i] != p) ++i;
    // The second + kPresets is for going down from index 0: -1 % 4 is -1 in C++, and adding 4
    // gives 3, the last preset. A preset not in the list leaves i at 4 and so steps as if from
    // Auto.
    return kPresetOrder[((i + direction) % kPresets + kPresets) % kPresets];
}

std::string shownName(rp::graphics::Preset p) {
    std::string s = rp::graphics::presetName(p);
    // toupper is undefined for negative values, which a plain char may hold, hence the unsigned
    // cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void SoundSettings::Reflect(rp::ClassBuilder<SoundSettings>& c) {
    c.field("panel", &SoundSettings::panel)
        .field("musicBar", &SoundSettings::musicBar)
        .field("effectsBar", &SoundSettings::effectsBar)
        .field("musicValue", &SoundSettings::musicValue)
        .field("effectsValue", &SoundSettings::effectsValue)
        .field("graphicsValue", &SoundSettings::graphicsValue)
        .field("ghostValue", &SoundSettings::ghostValue)
        .field("click", &SoundSettings::click)
        .method("Open", &SoundSettings::Open)
        .method("Close", &SoundSettings::Close)
        .method("MusicUp", &SoundSettings::MusicUp)
        .method("MusicDown", &SoundSettings::MusicDown)
        .method("EffectsUp", &SoundSettings::EffectsUp)
        .method("EffectsDown", &SoundSettings::EffectsDown)
        .method("GraphicsUp", &SoundSettings::GraphicsUp)
        .method("GraphicsDown", &SoundSettings::GraphicsDown)
        .method("GhostUp", &SoundSettings::GhostUp)
        .method("GhostDown", &SoundSettings::GhostDown)
        .method("SetGhost", &SoundSettings::SetGhost)
        .method("SetMusic", &SoundSettings::SetMusic)
        .method("SetEffects", &SoundSettings::SetEffects);
}
RP_COMPONENT(SoundSettings)

void SoundSettings::Awake() {
    // Headless runs have no sound device to have read them: the store is the truth.
    rp::AudioMix::loadSaved();
    show();
    live().push_back(this);
}

void SoundSettings::OnDestroy() { std::erase(live(), this); }

// A panel under a hidden parent counts as closed, and so does one the scene left unset.
bool SoundSettings::open() const { return panel && panel->activeInHierarchy(); }

bool SoundSettings::anyOpen() {
    for (SoundSettings* s : live())
        if (s->open()) return true;
    return false;
}

void SoundSettings::Update() {
    if (open() && rp::Input::GetKeyDown("Escape")) {
        Close();
        // Once Close() has run, anyOpen() no longer reports this panel, so the press itself is
        // marked as used.
        rp::Input::useKey("Escape");
    }
}

void SoundSettings::Open() {
    playClick();
    // Refreshed before the panel appears, as the values may have changed elsewhere since it was
    // last shown.
    show();
    if (panel) panel->SetActive(true);
}

// Nothing is left to apply or undo here: each button has already put its change into effect.
void SoundSettings::Close() {
    playClick();
    if (panel) panel->SetActive(false);
}

// Steps start from the mix's current volume, not from what the bar shows.
void SoundSettings::MusicUp() { SetMusic(stepped(rp::AudioMix::musicVolume(), 1)); }
void SoundSettings::MusicDown() { SetMusic(stepped(rp::AudioMix::musicVolume(), -1)); }
void SoundSettings::EffectsUp() { SetEffects(stepped(rp::AudioMix::effectsVolume(), 1)); }
void SoundSettings::EffectsDown() { SetEffects(stepped(rp::AudioMix::effectsVolume(), -1)); }

void SoundSettings::GraphicsUp() {
    playClick();
    // Presets wrap round at either end, unlike the volumes, which stop.
    rp::graphics::setPreset(presetAfter(rp::graphics::preset(), 1));
    show();
}

void SoundSettings::GraphicsDown() {
    playClick();
    rp::graphics::setPreset(presetAfter(rp::graphics::preset(), -1));
    show();
}

// The click is played here because SetGhost() itself is silent.
void SoundSettings::GhostUp() {
    playClick();
    SetGhost(!ghost::shown());
}

// With only two states, either direction is the same toggle.
void SoundSettings::GhostDown() { GhostUp(); }

void SoundSettings::SetGhost(bool on) {
    ghost::setShown(on);
    show();
}

// Takes a percentage and hands the mix a fraction, 70 becoming 0.7; values outside 0..100 are
// clamped. No click is played, unlike in SetEffects().
void SoundSettings::SetMusic(int percent) {
    rp::AudioMix::setMusicVolume(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f);
    show();
}

void SoundSettings::SetEffects(int percent) {
    rp::AudioMix::setEffectsVolume(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f);
    show();
    // Heard at the new level, so the player knows what it sounds like.
    playClick();
}

// Safe to call with any widget unset; each is filled on its own.
void SoundSettings::show() {
    auto put = [](const rp::Ref<rp::ProgressBar>& bar, const rp::Ref<rp::Text>& label, float v) {
        // Fits the 0..1 volume to the bar's own range: 0.7 on a bar from 20 to 120 gives 90.
        if (bar) bar->setValue(v * (bar->maxValue - bar->minValue) + bar->minValue);
        if (label) label->text = std::to_string(percentOf(v)) + "%";
    };
    put(musicBar, musicValue, rp::AudioMix::musicVolume());
    put(effectsBar, effectsValue, rp::AudioMix::effectsVolume());
    if (graphicsValue) graphicsValue->text = shownName(rp::graphics::preset());
    if (ghostValue) ghostValue->text = ghost::shown() ? "ON" : "OFF";
}

void SoundSettings::playClick() {
    // The sound comes from an AudioSource on this component's own object; without one the click is
    // skipped.
    if (auto* src = go().GetComponent<rp::AudioSource>()) src->PlayOneShot(click);
}
