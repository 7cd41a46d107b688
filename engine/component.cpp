#include "engine/component.h"

#include <cassert>

#include "engine/object_host.h"

// What a component is (its class), and what it does to its object (enabling), are the class
// registry's (registry.cpp) and the object's (game_object.cpp); here is what it asks of the
// run it is in.

namespace rp {

namespace {
ObjectHost& host() {
    ObjectHost* h = ObjectHost::current();
    assert(h && "create an Engine first");
    return *h;
}
}  // namespace

Component::~Component() {
    lifetime_.end();
    // A phase under way must not call a component that is gone.
    if (ObjectHost* host = ObjectHost::current()) host->forgetDuringPhase(this);
}

void Component::StartCoroutine(Sequence seq) { host().startSequence(*this, std::move(seq)); }

void Component::StopAllCoroutines() { host().cancelSequences(*this); }

void Component::Invoke(std::string_view method, float seconds) {
    host().invoke(*this, method, seconds);
}

void Component::CancelInvoke() { host().cancelInvokes(*this); }

}  // namespace rp
