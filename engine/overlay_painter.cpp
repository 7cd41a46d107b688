/*
 * Holds the registered painter, unowned, and hands it out only while it is drawing.
 */
#include "engine/overlay_painter.h"

namespace rp::overlay {
namespace {
Painter* gPainter = nullptr;
}  // namespace

Painter* painter() { return gPainter && gPainter->drawing() ? gPainter : nullptr; }

void setPainter(Painter* p) { gPainter = p; }

}  // namespace rp::overlay
