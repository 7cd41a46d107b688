#pragma once
// The settings panel, reached from the main menu and from the pause panel: the music and the
// effects volumes in steps of a tenth, each shown as a bar and a percentage, and the graphics
// preset (Auto, Low, Medium, High) and whether the ghost of the level's best ride shows, all kept in the preference store as soon as they change
// (engine/audio.h and engine/graphics.h name the keys).
#include "engine/engine.h"
#include "engine/ui.h"

class SoundSettings : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<SoundSettings>& c);

    rp::Ref<rp::GameObject> panel;
    rp::Ref<rp::ProgressBar> musicBar;
    rp::Ref<rp::ProgressBar> effectsBar;
    rp::Ref<rp::Text> musicValue;
    rp::Ref<rp::Text> effectsValue;
    rp::Ref<rp::Text> graphicsValue;
    rp::Ref<rp::Text> ghostValue;
    rp::AudioClipRef click;

    void Awake() override;
    void OnDestroy() override;
    // The back key shuts the panel, and only the panel: the screen beneath keeps its place.
    void Update() override;
    void Open();
    void Close();
    void MusicUp();
    void MusicDown();
    void EffectsUp();
    void EffectsDown();
    // The next or previous graphics preset, in the order Auto, Low, Medium, High.
    void GraphicsUp();
    void GraphicsDown();
    // The ghost on or off: either arrow switches it.
    void GhostUp();
    void GhostDown();
    void SetGhost(bool on);
    // Sets both from 0 to 100 (scripts and tests; the buttons step by 10).
    void SetMusic(int percent);
    void SetEffects(int percent);
    // A sound panel of the loaded scenes is on screen: the back key is the panel's, not the
    // screen's beneath (the pause panel, the main menu).
    static bool anyOpen();
    bool open() const;

private:
    void show();
    void playClick();
};
