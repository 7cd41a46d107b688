#pragma once
// Steps on scene references that every screen takes alike. A reference the scene left unset
// is a scene mistake, not a crash: the step does nothing.
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/ui.h"

namespace scene_refs {

inline void setActive(rp::GameObject* obj, bool on) {
    if (obj) obj->SetActive(on);
}
inline void setActive(const rp::Ref<rp::GameObject>& obj, bool on) { setActive(obj.get(), on); }

inline void setText(const rp::Ref<rp::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}
// The text of the label on `obj`, if it has one.
inline void setText(const rp::Ref<rp::GameObject>& obj, std::string text) {
    if (!obj) return;
    if (auto* label = obj->GetComponent<rp::Text>()) label->text = std::move(text);
}

}  // namespace scene_refs
