#pragma once
// One widget as the UI module last drew it (ui_module.h: lastDrawn()).
#include <string>

#include "engine/math.h"
#include "engine/ui.h"

namespace rp::ui {

struct DrawnWidget {
    std::string path;   // the object's path
    std::string kind;   // "Image", "RawImage", "Text", "ProgressBar", "Toggle", "GUIButton"
    Rect rect;
    Vec4 color{1.0f};   // after tints and group alpha
};

}  // namespace rp::ui
