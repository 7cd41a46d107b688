/*
 * Switches one set of tiles between the scene's grid and a sliding row, deciding by canvas width
 * on each frame. In the row, index names the centred tile and offset_ holds the distance still to
 * slide; drags and steps change the two together so nothing jumps, and Update shrinks the offset
 * to zero. Start has to record the grid before the first switch, since both the row's tile sizes
 * and the way back come from that record.
 */
#include "menus/level_tile_row.h"

#include <algorithm>
#include <cmath>

#include "core/keys.h"
#include "engine/device.h"
#include "engine/prefs.h"

void LevelTileRow::Reflect(rp::ClassBuilder<LevelTileRow>& c) {
    c.field("tiles", &LevelTileRow::tiles)
        .field("row", &LevelTileRow::row)
        .field("dragArea", &LevelTileRow::dragArea)
        .field("spacing", &LevelTileRow::spacing)
        .field("rowHeight", &LevelTileRow::rowHeight)
        .field("narrowWidth", &LevelTileRow::narrowWidth)
        .field("settle", &LevelTileRow::settle)
        .state("index", &LevelTileRow::index)
        .method("Previous", &LevelTileRow::Previous)
        .method("Next", &LevelTileRow::Next);
}
RP_COMPONENT(LevelTileRow)

void LevelTileRow::Start() {
    for (const auto& t : tiles) {
        auto* r = t ? t->GetComponent<rp::RectTransform>() : nullptr;
        // A null tile still gets an entry, so grid_ and tiles share indexes. Equal sizes are also
        // how the other methods know that the grid has been recorded.
        grid_.push_back(r ? Layout{r->anchorMin, r->anchorMax, r->offsetMin, r->offsetMax} : Layout{});
    }
    if (dragArea) {
        // The area may outlive this component: reach it only through a weak reference.
        rp::Ref<LevelTileRow> self = this;
        dragArea->add(rp::EventTrigger::Type::BeginDrag, [self](const rp::PointerEvent&) {
            if (self) self->dragging_ = true;
        });
        dragArea->add(rp::EventTrigger::Type::Drag, [self](const rp::PointerEvent& e) {
            if (!self) return;
            self->offset_ += e.delta.x / rp::ui::canvasScale();
            // Past half a tile the next one is the one being brought in.
            const int last = static_cast<int>(self->tiles.size()) - 1;
            // With spacing 190, index 2 and an offset of -100, this gives index 3 and offset 90.
            // Tile 3 stood at 190 - 100 = 90 and still does, so the change of index is not seen.
            while (self->offset_ < -self->spacing * 0.5f && self->index < last) {
                ++self->index;
                self->offset_ += self->spacing;
            }
            while (self->offset_ > self->spacing * 0.5f && self->index > 0) {
                --self->index;
                self->offset_ -= self->spacing;
            }
            // At either end the row gives a little and no more.
            self->offset_ = std::clamp(self->offset_, -self->spacing, self->spacing);
        });
        dragArea->add(rp::EventTrigger::Type::EndDrag, [self](const rp::PointerEvent&) {
            if (self) self->dragging_ = false;
        });
    }
    // An OnEnable that ran before the grid was recorded returned at once, so the opening tile is
    // chosen here.
    OnEnable();
}

// Levels count from 1 and tiles from 0: a stored 3 opens on index 2, and a count beyond the last
// tile opens on the last.
void LevelTileRow::OnEnable() {
    if (tiles.empty() || grid_.size() != tiles.size()) return;
    // The row opens on the furthest level the player has reached.
    index = std::clamp(rp::PlayerPrefs::GetInt(keys::UnlockedLevel, 1) - 1, 0, static_cast<int>(tiles.size()) - 1);
    offset_ = 0.0f;
    dragging_ = false;
}

void LevelTileRow::Update() {
    if (grid_.size() != tiles.size()) return;
    const float scale = rp::ui::canvasScale();
    const bool asRow = rp::Screen::width() > 0 && static_cast<float>(rp::Screen::width()) / scale < narrowWidth;
    // The second test also catches a row object whose active state disagrees with the layout, as
    // when the scene starts with it shown on a wide screen.
    if (asRow != narrow_ || (row && row->activeSelf() != asRow)) show(asRow);
    if (!narrow_) return;
    if (!dragging_) {
        // The exponential makes the settling independent of frame rate: at 10 per second, about
        // 37% of the offset is left after 0.1 s. Unscaled time keeps it moving when game time is
        // stopped.
        offset_ *= std::exp(-settle * rp::Time::unscaledDeltaTime());
        if (std::fabs(offset_) < 0.05f) offset_ = 0.0f;
    }
    place();
}

void LevelTileRow::show(bool asRow) {
    narrow_ = asRow;
    if (row) row->SetActive(asRow);
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]) continue;
        rp::GameObject& t = *tiles[i];
        auto* r = t.GetComponent<rp::RectTransform>();
        if (!r) continue;
        if (asRow) {
            // Half the span of the grid offsets, put either side of the row's anchor: offsets from
            // 10 to 170 become -80 to 80.
            rp::Vec2 half = (grid_[i].offsetMax - grid_[i].offsetMin) * 0.5f;
            r->anchorMin = r->anchorMax = rp::Vec2(0.5f, rowHeight);
            r->offsetMin = -half;
            r->offsetMax = half;
        } else {
            r->anchorMin = grid_[i].anchorMin;
            r->anchorMax = grid_[i].anchorMax;
            r->offsetMin = grid_[i].offsetMin;
            r->offsetMax = grid_[i].offsetMax;
            // The row slides tiles by local position, which would otherwise still shift them in
            // the grid.
            t.setLocalPosition(rp::Vec3(0.0f));
            t.setLocalScale(rp::Vec3(1.0f));
        }
    }
}

void LevelTileRow::place() {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i])
            tiles[i]->setLocalPosition(
                rp::Vec3((static_cast<float>(i) - static_cast<float>(index)) * spacing + offset_, 0.0f, 0.0f));
}

// Going from index 3 to 4 adds 190 to the offset, so the tiles stay put and then slide. At either
// end the clamp leaves index and offset as they were.
void LevelTileRow::step(int by) {
    int to = std::clamp(index + by, 0, static_cast<int>(tiles.size()) - 1);
    // The row slides from where it stands to the new tile.
    offset_ += static_cast<float>(to - index) * spacing;
    index = to;
}

void LevelTileRow::Previous() { step(-1); }
void LevelTileRow::Next() { step(1); }
