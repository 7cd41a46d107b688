// Automation commands of the vehicle package (the runner has `drive` built in).
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "engine/automation.h"
#include "engine/physics.h"
#include "bike/bike_controller.h"

namespace rp {
namespace {

// The object to move and the one it goes to, from the first two words.
bool resolvePair(automation::Context& ctx, const std::vector<std::string>& args, Ref<GameObject>& what,
                 Ref<GameObject>& where, std::string* why) {
    what = ctx.resolveTarget(args[0], why);
    if (!what) return false;
    where = ctx.resolveTarget(args[1], why);
    return static_cast<bool>(where);
}

automation::Result place(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 2) return automation::Result::error("expected place TARGET TARGET2");
    std::string why;
    Ref<GameObject> a, b;
    if (!resolvePair(ctx, args, a, b, &why)) return automation::Result::error(why);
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

automation::Result launch(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 3) return automation::Result::error("expected launch TARGET TARGET2 SPEED");
    char* end = nullptr;
    float speed = std::strtof(args[2].c_str(), &end);
    if (args[2].empty() || end != args[2].c_str() + args[2].size() || !std::isfinite(speed))
        return automation::Result::error(fmt::format("expected a speed in m/s, found \"{}\"", args[2]));
    std::string why;
    Ref<GameObject> a, b;
    if (!resolvePair(ctx, args, a, b, &why)) return automation::Result::error(why);
    ctx.runFrame([a, b, speed] {
        if (!a || !b) return;
        // Upright on the heading of the mark, whatever its pitch or roll: a bike sent at a
        // ramp along a tilted marker still rides on its wheels.
        Quat q = glm::angleAxis(glm::radians(yawDegrees(b->rotation())), kUp);
        Vec3 v = q * kForward * speed;
        if (auto* rb = a->GetComponent<Rigidbody>()) {
            rb->Teleport(b->position(), q);
            rb->setVelocity(v);
        } else {
            a->setRotation(q);
            a->setPosition(b->position());
        }
        if (auto* bike = a->GetComponent<BikeController>()) bike->SpinWheels(speed);
    });
    return automation::Result::ok();
}

[[maybe_unused]] const bool registered = [] {
    automation::registerCommand("place", place);
    automation::registerCommand("launch", launch);
    return true;
}();

}  // namespace
}  // namespace rp
