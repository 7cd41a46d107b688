#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// The level tiles on a screen too narrow for their grid of five across (a 4:3 tablet, a
// narrow window): the same tiles in one row that the player drags or steps through, the row
// settling with a tile at the centre. The grid comes back when the screen is wide again.
// The row object holds the centring effect (ScrollRectSnap), so it runs only while the row
// shows.
class LevelTileRow : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<LevelTileRow>& c);

    std::vector<rp::Ref<rp::GameObject>> tiles;  // level order
    rp::Ref<rp::GameObject> row;                 // shown on a narrow screen only
    rp::Ref<rp::EventTrigger> dragArea;          // drags on it move the row
    float spacing = 190.0f;                      // reference units between tile centres
    float rowHeight = 0.46f;                     // of the screen, from the top
    float narrowWidth = 1180.0f;                 // canvas width (reference units) below which the row shows
    float settle = 10.0f;                        // how fast the row closes on its tile, per second
    int index = 0;                               // the tile at the centre, from 0

    void Start() override;
    void OnEnable() override;
    void Update() override;

    void Previous();
    void Next();
    bool narrow() const { return narrow_; }

private:
    struct Layout {
        rp::Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
    };
    std::vector<Layout> grid_;  // each tile's place in the grid, as the scene laid it
    bool narrow_ = false;
    bool dragging_ = false;
    float offset_ = 0.0f;  // reference units the row stands off its centred place
    void show(bool asRow);
    void place();
    void step(int by);
};
