#include "engine/component.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace rp {

Component::~Component() {
    lifetime_.end();
    // A phase under way must not call a component that is gone.
    if (Engine* e = Engine::tryCurrent()) e->forgetDuringPhase(this);
}

const std::string& Component::className() const {
    static const std::string unknown = "Component";
    if (!info_) info_ = classInfoFor(typeid(*this));
    return info_ ? info_->name : unknown;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_ && gameObject_->activeInHierarchy() && awoken_) {
        if (on)
            OnEnable();
        else
            OnDisable();
    }
    if (gameObject_) gameObject_->markDirty();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !gameObject_->destroyed();
}

void Component::StartCoroutine(Sequence seq) { Engine::current().startSequence(*this, std::move(seq)); }

void Component::StopAllCoroutines() { Engine::current().cancelSequences(*this); }

void Component::Invoke(std::string_view method, float seconds) {
    Engine::current().invoke(*this, method, seconds);
}

void Component::CancelInvoke() { Engine::current().cancelInvokes(*this); }

}  // namespace rp

namespace rp {
const ClassInfo* Component::classInfo() const {
    if (!info_) info_ = classInfoFor(typeid(*this));
    return info_;
}

void Component::resolveClassIndex() const {
    const ClassInfo* info = classInfo();
    classIndex_ = info ? info->index : -1;
}
}  // namespace rp
