/*
 * Keeps one pointer to the current host, unowned and null until set.
 */
#include "engine/object_host.h"

namespace rp {

namespace {
ObjectHost* gHost = nullptr;
}  // namespace

ObjectHost* ObjectHost::current() { return gHost; }

void ObjectHost::setCurrent(ObjectHost* host) { gHost = host; }

}  // namespace rp
