#include "play/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "play/autopilot_course.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "play/look_at_check_point.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/vehicle/bike_controller.h"

using autopilot::CourseGrid;
using autopilot::Pickup;
using autopilot::Route;
using rp::Vec2;
using rp::Vec3;

namespace {

struct Scorer {
    const char* tag;
    int points;
};
// The scoring objects and what GetPoints gives for them.
constexpr Scorer kScorers[] = {{"football", 10}, {"bottle", 10}, {"plus", 10}, {"bottlePref", 20}, {"plan", 20},
                               {"coca", 20},     {"box", 20},    {"block", 10}, {"egg", 20}};

// Points collected beyond the target before the rider heads for the end: a pickup that the
// route planned may still be missed on the way.
constexpr int kMargin = 20;
constexpr float kReplanSeconds = 0.4f;
constexpr int kHorizonSlices = 240;  // 120 m at the grid's half-metre slices
constexpr float kSideAccel = 5.5f;   // m/s² the rider asks of the tyres in a bend
// Top speed while collecting: steady enough to hit what it aims at.
constexpr float kCollectSpeed = 8.0f;
constexpr float kStuckSeconds = 1.2f;
constexpr float kReverseSeconds = 1.5f;

rp::Ref<Autopilot> gRider;

float horizontal(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Signed angle (radians) from direction a to direction b about the vertical; positive when b
// lies to the right of a.
float angleTo(Vec3 a, Vec3 b) {
    Vec3 right(a.z, 0.0f, -a.x);
    return std::atan2(b.x * right.x + b.z * right.z, b.x * a.x + b.z * a.z);
}

// Distance over which the bike, from `v0`, reaches `v1` at the throttle the rider uses.
float runUpDistance(const rp::BikeController& bc, float v0, float v1) {
    float top = std::max(bc.topSpeed / 3.6f, 0.1f);
    float v = std::max(v0, 0.0f), d = 0.0f;
    for (int k = 0; k < 4000 && v < v1; ++k) {
        float a = 0.9f * bc.acceleration * std::sqrt(std::max(0.0f, 1.0f - v / top)) - 0.3f;
        if (a <= 0.01f) return 1e9f;
        d += v * 0.02f;
        v += a * 0.02f;
    }
    return d;
}

}  // namespace

// A scoring object of the level, followed from the survey on: once scored it loses its tag,
// but a body of it may still lie on the course.
struct Tracked {
    rp::Ref<rp::GameObject> obj;
    const char* tag;
    int points;
};

struct Autopilot::Ride {
    std::vector<Tracked> objects;
    rp::Ref<FreeModeGameManager> manager;
    bool surveyed = false;
    CourseGrid grid;
    Route route;
    float sincePlan = 1e9f;
    int plannedAtScore = -1;
    float stuckTime = 0.0f;
    float reverseTime = 0.0f;
    float reverseSteer = 0.0f;
    float lastSteer = 0.0f;
    float runUpTo = 0.0f;      // course distance to back up to, in the run-up phase
    int runUpDoneFor = -1;     // the lip slice a run-up was made for
    int runUps = 0;            // run-ups made for that lip
    float runUpTime = 0.0f;
    float traceTime = 0.0f;
    float clock = 0.0f;
    int lastResets = 0;
    bool dumped = false;
    float frameClear = 0.0f;  // height of the bike's lowest collider above the ground
};

void Autopilot::Reflect(rp::ClassBuilder<Autopilot>& c) {
    c.state("phase", &Autopilot::phase)
        .state("goal", &Autopilot::goal)
        .state("plannedPoints", &Autopilot::plannedPoints)
        .state("reversals", &Autopilot::reversals)
        .state("trace", &Autopilot::trace);
}
RP_COMPONENT(Autopilot)

Autopilot::Autopilot() : ride_(std::make_unique<Ride>()) {}
Autopilot::~Autopilot() = default;

Autopilot* Autopilot::current() { return gRider.get(); }

void Autopilot::switchOn() {
    if (gRider) return;
    rp::GameObject* o = rp::Engine::current().createObject("Autopilot");
    o->DontDestroyOnLoad();
    gRider = o->AddComponent<Autopilot>();
}

void Autopilot::switchOff() {
    if (Autopilot* a = gRider.get()) a->go().Destroy();
    gRider = nullptr;
    rp::Input::setScriptDrive(std::nullopt);
}

// Switched off or gone with the engine: the controls are let go.
void Autopilot::OnDisable() {
    if (phase != "waiting") rp::Input::setScriptDrive(std::nullopt);
}

void Autopilot::Update() {
    Ride& r = *ride_;
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (m != r.manager.get()) {
        // A new level (or none): start over, and let go of what the last one held.
        if (phase != "waiting") rp::Input::setScriptDrive(rp::Input::DriveInput{});
        bool t = trace;
        *ride_ = Ride{};
        r.manager = m;
        phase = "waiting";
        trace = t;
        goal = plannedPoints = 0;
    }
    // Until the countdown runs (objective dialog, intro flight) the rider keeps its hands off.
    if (!m || !m->check || !m->Loader || !m->FinalPoint) return;
    const float dt = rp::Time::deltaTime();
    if (dt <= 0.0f) return;  // paused
    rp::GameObject* bike = m->Loader.get();
    auto* bc = bike->GetComponent<rp::BikeController>();
    auto* rb = bike->GetComponent<rp::Rigidbody>();
    if (!bc || !rb) return;
    r.clock += dt;
    r.traceTime -= dt;
    auto drive = [&](float throttle, float steer) {
        r.lastSteer = steer;
        if (trace && phase != "riding" && r.traceTime <= 0.0f) {
            r.traceTime = 0.5f;
            std::fprintf(stderr, "autopilot t=%.1f y=%.2f v=%.1f th=%.2f st=%.2f %s\n", r.clock, bike->position().y,
                         bc->speed / 3.6f, throttle, steer, phase.c_str());
        }
        rp::Input::setScriptDrive(rp::Input::DriveInput{std::clamp(throttle, -1.0f, 1.0f), std::clamp(steer, -1.0f, 1.0f)});
    };

    if (auto* look = bike->GetComponent<LookAtCheckPoint>(); look && look->isGameCompleted) {
        phase = "finishing";
        drive(bc->speed > 3.0f ? -1.0f : 0.0f, 0.0f);
        return;
    }

    if (!r.surveyed) {
        Vec3 start = bike->position(), end = m->FinalPoint->position();
        Vec3 flat(end.x - start.x, 0.0f, end.z - start.z);
        Vec3 dir = horizontal(flat) > 1e-3f ? flat / horizontal(flat) : Vec3(0.0f, 0.0f, 1.0f);
        float depth = 0.0f;
        if (auto b = autopilot::colliderBounds(*m->FinalPoint)) {
            Vec3 half = (b->second - b->first) * 0.5f;
            depth = std::abs(half.x * dir.x) + std::abs(half.z * dir.z);
        }
        autopilot::Clearance k;
        k.runUp = [bc](float need) { return runUpDistance(*bc, kCollectSpeed, std::min(need, 0.97f * bc->topSpeed / 3.6f)); };
        r.grid = autopilot::surveyCourse(start, end, depth, rp::GameObject::FindGameObjectsWithTag("GameOver"), k);
        r.surveyed = true;
        for (const Scorer& s : kScorers)
            for (rp::GameObject* o : rp::GameObject::FindGameObjectsWithTag(s.tag)) r.objects.push_back({o, s.tag, s.points});
        // How high the bike's frame rides: anything lower only meets the wheels.
        const autopilot::Sample& under = r.grid.at(r.grid.sliceAt(0.0f), r.grid.colAt(0.0f));
        float ground = under.ground ? under.height : start.y;
        r.frameClear = 1e9f;
        bike->visit([&](rp::GameObject& o) {
            bool solid = false;
            for (const auto& comp : o.components())
                if (auto* col = dynamic_cast<const rp::Collider*>(comp.get()); col && !col->isTrigger) solid = true;
            if (solid)
                if (auto b = autopilot::colliderBounds(o)) r.frameClear = std::min(r.frameClear, b->first.y - ground);
        });
        if (r.frameClear > 5.0f) r.frameClear = 0.0f;
    }
    if (trace && !r.dumped) {
        r.dumped = true;
        for (int i = 0; i < r.grid.slices; ++i)
            if (r.grid.jumpSpeed[static_cast<size_t>(i)] > 0.0f &&
                (i + 1 == r.grid.slices || r.grid.jumpSpeed[static_cast<size_t>(i + 1)] != r.grid.jumpSpeed[static_cast<size_t>(i)]))
                std::fprintf(stderr, "autopilot jump s<=%.1f speed %.1f\n", r.grid.sliceS(i), r.grid.jumpSpeed[static_cast<size_t>(i)]);
    }
    const CourseGrid& g = r.grid;

    GetPoints* holder = GetPoints::instance.get();
    const int score = holder ? holder->score : 0;
    goal = m->scoress + kMargin;

    const Vec3 pos = bike->position();
    const Vec3 vel = rb->velocity();
    const float v = bc->speed / 3.6f;  // along the heading, negative when reversing
    const float top = bc->topSpeed / 3.6f;
    Vec3 fwd = bike->forward();
    fwd.y = 0.0f;
    fwd = horizontal(fwd) > 1e-3f ? fwd / horizontal(fwd) : g.along;
    // The controls act a step or two late: steer for where the bike is about to be.
    const Vec2 here = g.toCourse(pos + vel * 0.06f);

    // The bike righted itself somewhere new: plan again from there.
    if (bc->resets != r.lastResets) {
        r.lastResets = bc->resets;
        r.route = Route{};
    }
    if (bc->lyingTime > 0.0f) {
        if (phase != "fallen" && trace)
            std::fprintf(stderr, "autopilot t=%.2f y=%.2f vy=%.2f s=%.1f l=%.2f v=%.1f fell\n", r.clock, pos.y, vel.y, here.x, here.y, v);
        phase = "fallen";
        drive(0.0f, 0.0f);
        return;
    }

    // ---- the route
    r.sincePlan += dt;
    bool offRoute = !r.route.valid() || std::abs(r.route.at(g, here.x) - here.y) > 1.2f ||
                    here.x > g.sliceS(r.route.first + static_cast<int>(r.route.lateral.size()) - 1) - 20.0f;
    if (offRoute || r.sincePlan > kReplanSeconds || score != r.plannedAtScore) {
        std::vector<Pickup> pickups;
        const bool wanted = score < goal;
        for (const Tracked& t : r.objects) {
            rp::GameObject* o = t.obj.get();
            if (!o || !o->activeInHierarchy()) continue;
            Pickup p;
            p.at = g.toCourse(o->position());
            p.points = t.points;
            if (p.at.x < here.x - 2.0f) continue;  // behind: out of the way
            if (auto b = autopilot::colliderBounds(*o)) {
                Vec3 half = (b->second - b->first) * 0.5f;
                p.halfWidth = std::abs(half.x * g.across.x) + std::abs(half.z * g.across.z);
                const autopilot::Sample& under = g.at(g.sliceAt(p.at.x), g.colAt(p.at.y));
                float ground = under.ground ? under.height : pos.y;
                // Knocked into the sea, or out of reach above: not worth a try.
                if (b->second.y < ground - 1.0f || b->first.y > ground + 1.8f) continue;
                p.hazard = b->second.y < ground + r.frameClear + 0.08f;
            }
            // Once scored, an object that has a body is only something lying in the way: a hit
            // knocks the bike about and pushes the object on ahead of it. So is one not wanted.
            bool scored = !o->CompareTag(t.tag);
            if (scored && !o->GetComponent<rp::Rigidbody>()) continue;
            if (scored || !wanted) p.hazard = true;
            pickups.push_back(p);
        }
        int start = g.sliceAt(here.x);
        float slope = std::clamp(std::tan(angleTo(g.along, fwd)), -1.0f, 1.0f);
        Route route = autopilot::planRoute(g, start, here.y, slope, pickups, kHorizonSlices);
        // Boxed in where it stands (on a kerb, at an edge): aim for the nearest free column.
        for (int d = 1; !route.valid() && d < g.cols; ++d)
            for (int c : {g.colAt(here.y) - d, g.colAt(here.y) + d}) {
                if (route.valid() || c < 0 || c >= g.cols) continue;
                int ahead = std::min(start + 2, g.slices - 1);
                if (g.flag(ahead, c) & autopilot::kBlocked) continue;
                route = autopilot::planRoute(g, start, g.colL(c), 0.0f, pickups, kHorizonSlices);
            }
        if (route.valid()) r.route = std::move(route);
        r.sincePlan = 0.0f;
        r.plannedAtScore = score;
        plannedPoints = r.route.points;
    }
    if (!r.route.valid()) {
        phase = "holding";
        drive(v > 0.5f ? -1.0f : 0.0f, 0.0f);
        return;
    }

    // ---- steering: pure pursuit of a point ahead on the route, held straight through
    // ramps and narrow passages so that the bike does not cut in before it is through.
    float lookahead = std::clamp(1.5f + 0.25f * std::abs(v), 2.0f, 9.0f);
    float targetS = here.x + lookahead;
    float targetL = r.route.at(g, targetS);
    for (float s = here.x; s <= targetS; s += g.ds) {
        float l = r.route.at(g, s);
        if (g.flag(g.sliceAt(s), g.colAt(l)) & autopilot::kStraight) {
            targetL = l;
            break;
        }
    }
    Vec3 target = g.toWorld(targetS, targetL, pos.y);
    Vec3 toTarget = target - pos;
    float alpha = angleTo(fwd, toTarget);
    float dist = std::max(horizontal(toTarget), 0.5f);
    float kappa = 2.0f * std::sin(alpha) / dist;
    float wheelbase = 1.3f;
    if (bc->frontWheel && bc->rearWheel)
        wheelbase = std::max(glm::length(bc->frontWheel->localPosition() - bc->rearWheel->localPosition()), 0.5f);
    float maxSteer = std::min(glm::radians(bc->steerAngle), std::atan(wheelbase * 7.0f / std::max(v * v, 1e-3f)));
    float steer = std::atan(kappa * wheelbase) / std::max(maxSteer, 1e-3f);
    if (std::abs(alpha) > 1.4f) steer = alpha > 0.0f ? 1.0f : -1.0f;  // facing away: turn round

    // ---- speed: as fast as the bends ahead allow, braking in time for them.
    float wanted = top;
    for (float ahead = 0.0f; ahead <= 40.0f; ahead += 1.0f) {
        float s = here.x + ahead;
        float bend = std::abs(r.route.at(g, s + 2.0f) - 2.0f * r.route.at(g, s) + r.route.at(g, s - 2.0f)) / 4.0f;
        if (bend < 1e-4f) continue;
        float vBend = std::sqrt(kSideAccel / bend);
        wanted = std::min(wanted, std::sqrt(vBend * vBend + 2.0f * 0.6f * bc->brakeForce * ahead));
    }
    if (std::abs(alpha) > 0.6f) wanted = std::min(wanted, 5.0f);
    // Collecting: steady enough to hit what it aims at.
    if (score < goal && plannedPoints > 0) wanted = std::min(wanted, kCollectSpeed);

    // A jump ahead (or its lip just passed, until the bike is off it): up to its speed in
    // time, and full throttle over the lip. If the bike cannot get there from here, or will
    // not meet the ramp square and on its line, it stops short and backs up for another go:
    // a jump taken slow or crooked ends in the sea.
    int cur = g.sliceAt(here.x);
    int lip = -1;
    for (int j = std::max(0, cur - 4); j < g.slices && g.sliceS(j) < here.x + 80.0f; ++j)
        if (g.jumpSpeed[static_cast<size_t>(j)] > 0.0f) {
            lip = j;
            while (lip + 1 < g.slices && g.jumpSpeed[static_cast<size_t>(lip + 1)] > 0.0f) ++lip;
            break;
        }
    if (lip >= 0 && g.sliceS(lip) + 2.0f < here.x) lip = -1;
    if (lip >= 0) {
        float need = std::min(g.jumpSpeed[static_cast<size_t>(lip)], 0.97f * top);
        float toLip = g.sliceS(lip) - here.x;
        float runUp = runUpDistance(*bc, v, need);
        if (runUp + 8.0f >= toLip) wanted = std::max(wanted, std::min(top, need + 2.0f));
        float stopping = v * v / (2.0f * 0.6f * bc->brakeForce);
        // Square: heading down the course, and where that heading meets the lip the ramp
        // carries the bike's whole width over the gap.
        float heading = angleTo(g.along, fwd);
        float atLip = here.y + std::tan(std::clamp(heading, -1.0f, 1.0f)) * std::max(toLip, 0.0f);
        int over = std::min(lip + 3, g.slices - 1);
        bool square = std::abs(heading) < 0.3f;
        for (float dl = -0.5f; square && dl <= 0.5f; dl += 0.25f) {
            std::uint8_t f = g.flag(over, g.colAt(atLip + dl));
            square = (f & autopilot::kGap) && !(f & autopilot::kBlocked);
        }
        bool fastEnough = runUp <= std::max(toLip, 0.0f) + 2.0f;
        // Close to the lip and nearly up to speed, stopping is worse than going.
        bool committed = toLip < 6.0f && bc->grounded && v > 0.85f * need;
        bool tooSlowFromHere = v < 0.6f * need && runUp > toLip;
        bool lastChance = toLip > 0.0f && toLip < stopping + 3.0f && (!square || !fastEnough);
        if (r.runUpDoneFor != lip) r.runUps = 0;
        if (phase == "riding" && bc->grounded && r.runUps < 3 && !committed && (tooSlowFromHere || lastChance)) {
            phase = "runup";
            r.runUpTo = g.sliceS(lip) - runUpDistance(*bc, 0.0f, need) - 3.0f;
            r.runUpDoneFor = lip;
            r.runUpTime = 0.0f;
            ++r.runUps;
            ++reversals;
            if (trace)
                std::fprintf(stderr, "autopilot runup at s=%.1f toLip=%.1f v=%.1f need=%.1f square=%d fast=%d heading=%.2f atLip=%.2f\n",
                             here.x, toLip, v, need, square, fastEnough, heading, atLip);
        }
    }
    // Never into the end point without the target score: that is a crash.
    float endS = g.sliceS(g.endSlice);
    if (score < m->scoress)
        wanted = std::min(wanted, std::sqrt(2.0f * 0.6f * bc->brakeForce * std::max(0.0f, endS - 5.0f - here.x)));

    if (phase == "runup") {
        // Straight back along the course toward the route's line; stop where the ground
        // behind ends or rises into a wall. Backing down a ramp is what the run-up is for.
        const autopilot::Sample& at = g.at(g.sliceAt(here.x), g.colAt(here.y));
        const autopilot::Sample& behind = g.at(g.sliceAt(here.x - 2.5f), g.colAt(here.y));
        bool groundBehind = behind.ground && !behind.crash && (!at.ground || behind.height - at.height < 0.3f);
        r.runUpTime += dt;
        if (here.x <= r.runUpTo || !groundBehind || r.runUpTime > 15.0f) {
            phase = "riding";
        } else {
            float heading = angleTo(fwd, g.along);
            float drift = r.route.at(g, here.x) - here.y;  // to the right is positive
            drive(-1.0f, std::clamp(-2.0f * heading + 0.4f * drift, -1.0f, 1.0f));
            return;
        }
    }

    // ---- stuck against something: back out, turning away, and try again.
    if (phase == "reversing") {
        r.reverseTime -= dt;
        if (r.reverseTime > 0.0f) {
            drive(-1.0f, r.reverseSteer);
            return;
        }
        phase = "riding";
        r.stuckTime = 0.0f;
        r.route = Route{};
    }
    phase = "riding";

    float throttle;
    if (!bc->grounded) {
        // In the air: level for the landing and hold the course's heading.
        steer = std::clamp(1.5f * angleTo(fwd, g.along), -1.0f, 1.0f);
        throttle = 0.4f;
    } else if (v < wanted - 0.5f) {
        // Full throttle at low speed lifts the front wheel; just below it the bike stays flat.
        throttle = v < 14.0f ? 0.9f : 1.0f;
    } else if (wanted < 0.5f) {
        throttle = v > 0.2f ? -1.0f : 0.0f;  // stop, and stay stopped
    } else if (v > wanted + 1.0f) {
        throttle = -std::clamp((v - wanted) / 4.0f, 0.2f, 1.0f);
    } else {
        throttle = 0.35f;
    }

    if (bc->grounded && throttle > 0.5f && std::abs(v) < 0.8f) {
        r.stuckTime += dt;
        if (r.stuckTime > kStuckSeconds) {
            phase = "reversing";
            r.reverseTime = kReverseSeconds;
            // Backing with the bars turned away swings the nose toward the target.
            r.reverseSteer = alpha > 0.0f ? -1.0f : 1.0f;
            ++reversals;
            r.stuckTime = 0.0f;
        }
    } else {
        r.stuckTime = 0.0f;
    }

    if (trace && r.traceTime <= 0.0f) {
        r.traceTime = 0.5f;
        std::fprintf(stderr, "autopilot t=%.2f y=%.2f vy=%.2f s=%.1f l=%.2f route=%.2f v=%.1f want=%.1f th=%.2f st=%.2f score=%d/%d plan=%d %s%s\n",
                     r.clock, pos.y, vel.y, here.x, here.y, r.route.at(g, here.x), v, wanted, throttle, steer, score, m->scoress,
                     plannedPoints, phase.c_str(), bc->grounded ? "" : " air");
    }
    drive(throttle, steer);
}

namespace {

rp::automation::Result autopilotCommand(rp::automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return rp::automation::Result::error("expected autopilot on|off");
    bool on = args[0] == "on";
    ctx.runFrame([on] {
        if (on) Autopilot::switchOn();
        else Autopilot::switchOff();
    });
    return rp::automation::Result::ok();
}

[[maybe_unused]] const bool registered = [] {
    rp::automation::registerCommand("autopilot", autopilotCommand);
    return true;
}();

}  // namespace
