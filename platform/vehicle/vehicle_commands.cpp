// Automation commands of the vehicle package (the runner has `drive` built in).
#include "platform/automation.h"
#include "platform/physics.h"

namespace rp {
namespace {

automation::Result place(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 2) return automation::Result::error("expected place TARGET TARGET2");
    std::string why;
    GameObject* what = ctx.resolveTarget(args[0], &why);
    if (!what) return automation::Result::error(why);
    GameObject* where = ctx.resolveTarget(args[1], &why);
    if (!where) return automation::Result::error(why);
    Ref<GameObject> a(what), b(where);
    ctx.runFrame([a, b] {
        if (!a || !b) return;
        Vec3 p = b->position();
        // The body goes along, at rest: a bike put onto the end point does not fly off it.
        if (auto* rb = a->GetComponent<Rigidbody>())
            rb->Teleport(p, a->rotation());
        else
            a->setPosition(p);
    });
    return automation::Result::ok();
}

[[maybe_unused]] const bool registered = [] {
    automation::registerCommand("place", place);
    return true;
}();

}  // namespace
}  // namespace rp
