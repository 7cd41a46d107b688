#include "play/items.h"

#include "engine/physics.h"

void items::Reflect(rp::ClassBuilder<items>&) {}
RP_COMPONENT(items)

void items::OnTriggerEnter(rp::GameObject& other) {
    if (!other.CompareTag("football")) return;
    if (auto* body = other.GetComponent<rp::Rigidbody>()) body->setKinematic(false);
    // A ball model may carry its body on a child; this may be the same body as above.
    if (auto* body = other.GetComponentInChildren<rp::Rigidbody>()) body->setKinematic(false);
}
