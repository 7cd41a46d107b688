#include "rider/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rider/autopilot_course.h"
#include "core/catalogue.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "play/look_at_check_point.h"
#include "engine/automation.h"
#include "engine/automation_fields.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "bike/bike_controller.h"

using autopilot::CourseGrid;
using autopilot::Pickup;
using autopilot::Route;
using rp::Vec2;
using rp::Vec3;

namespace {

// Points collected beyond the target before the rider heads for the end: a pickup that the
// route planned may still be missed on the way.
constexpr int kMargin = 20;
constexpr float kReplanSeconds = 0.4f;
constexpr int kHorizonSlices = 240;  // 120 m at the grid's half-metre slices
constexpr float kSideAccel = 5.5f;   // m/s² the rider asks of the tyres in a bend
// How far either side (m) the rider reads the route's own weave across the road.
constexpr float kWeaveBase = 5.0f;
constexpr float kKeyWeaveBase = 3.0f;
// Top speed while collecting: steady enough to hit what it aims at.
constexpr float kCollectSpeed = 8.0f;
constexpr float kStuckSeconds = 1.2f;
// Speed on a bridge: slow enough to correct a drift before the edge.
constexpr float kBridgeSpeed = 9.0f;
constexpr float kReverseSeconds = 1.5f;
// The keyboard rider, unless told otherwise: a decision at most this often, each on what it
// saw this long before.
constexpr float kDecisionSeconds = 0.2f;
constexpr float kReactionSeconds = 0.25f;
// What "autopilot keyboard DELAY RATE" accepts: a person reacts within a couple of seconds
// and presses at most a few dozen keys a second.
constexpr float kMaxReaction = 2.0f;
constexpr float kMinRate = 0.5f, kMaxRate = 60.0f;
// Below these the keyboard rider leaves the key up.
constexpr float kKeyThrottle = 0.25f;
constexpr float kKeySteer = 0.3f;
// Above this (m/s) the keyboard rider coasts rather than brakes while it steers.
constexpr float kKeyBrakeTurnSpeed = 7.0f;
// Facing away from its way, the keyboard rider turns round at no more than this (m/s).
constexpr float kKeyTurnRoundSpeed = 2.5f;
// Its corrections come late: it wants a longer straight before a jump to settle on its line.
constexpr float kKeyRunUpExtra = 12.0f;  // m
// Its steering looks this far ahead, trying each key for its next decisions on a model of the
// bike it knows from riding (how the bars ease over, how the turn follows them).
constexpr float kKeyHorizon = 1.2f;  // s
constexpr float kKeyTurnLag = 0.15f;  // s for a turn to follow the bars

rp::Ref<Autopilot> gRider;

// a + b without overflow: a target read from a scene or set by a script may be any int.
int saturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float horizontal(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Signed angle (radians) from direction a to direction b about the vertical; positive when b
// lies to the right of a.
float angleTo(Vec3 a, Vec3 b) {
    Vec3 right(a.z, 0.0f, -a.x);
    return std::atan2(b.x * right.x + b.z * right.z, b.x * a.x + b.z * a.z);
}

// Distance over which the bike, from `v0`, reaches `v1` at the throttle the rider uses. A
// cautious reckoning (rolling losses, a bump or two): a run-up found long enough must be.
float runUpDistance(const rp::BikeController& bc, float v0, float v1) {
    float v = std::max(v0, 0.0f), d = 0.0f;
    for (int k = 0; k < 4000 && v < v1; ++k) {
        float a = 0.85f * bc.driveAccel(v) - 0.5f;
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
    std::string tag;
    int points;
};

// What the rider reads off its bike and the level in one frame.
struct Senses {
    FreeModeGameManager& m;
    rp::GameObject& bike;
    rp::BikeController& bc;
    rp::Rigidbody& rb;
    float dt;
    int score;  // the score holder's
    Vec3 pos;
    Vec3 vel;
    float v;    // along the heading, negative when reversing
    float top;  // the bike's top speed
    Vec3 fwd;   // the heading, flat
    Vec2 here;  // where the bike is about to be, in course coordinates
    bool grounded;
    bool lying;     // on its side or roof, waiting to be set back on its wheels
    float yawRate;  // rad/s, positive turning right
};

// One step's look at the bike, kept for a while: a rider limited like a player acts on what
// it saw a moment ago.
struct Seen {
    float clock;
    int score;
    Vec3 pos, vel, fwd;
    float yawRate;   // rad/s, positive turning right
    float steering;  // the bars as the rider feels them, −1 to 1 after easing
    float v;
    bool grounded, lying;
};

struct Steering {
    float steer;
    float alpha;  // angle from the heading to the point it steers for
};

struct Autopilot::Ride {
    explicit Ride(Autopilot* a) : self(a) {}
    Autopilot* self;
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
    float holdTime = 0.0f;
    float traceTime = 0.0f;
    float clock = 0.0f;
    int lastResets = 0;
    bool dumped = false;
    float frameClear = 0.0f;  // height of the bike's lowest collider above the ground
    float lastS = -1.0f;      // the bike's course distance when last sensed
    std::deque<Seen> seen;    // the keyboard rider's memory, oldest first
    float sinceDecision = 1e9f;
    // The steering keys it pressed (from when, which way), as long as its memory goes back.
    std::deque<std::pair<float, float>> keys;

    void drive(const rp::GameObject& bike, const rp::BikeController& bc, float throttle, float steer);
    void survey(FreeModeGameManager& m, rp::GameObject& bike, const rp::BikeController& bc);
    void dumpJumps();
    void look(const rp::GameObject& bike, const rp::BikeController& bc, const rp::Rigidbody& rb);
    Senses sense(FreeModeGameManager& m, rp::GameObject& bike, rp::BikeController& bc, rp::Rigidbody& rb, float dt) const;
    bool planDue(const Senses& s) const;
    void replan(const Senses& s, int goal);
    Steering steering(const Senses& s) const;
    float keySteer(const Senses& s) const;
    float bendSpeed(const Senses& s, float alpha) const;
    float jumpAhead(const Senses& s, float wanted, float bends);
    bool backUp(const Senses& s);
    bool backOut(const Senses& s);
    void startBackOut(const Senses& s, float steer);
    float throttleFor(const Senses& s, float wanted, float& steer) const;
    void watchStuck(const Senses& s, float throttle, float alpha);
    std::optional<float> nextDecision(const rp::GameObject& bike, const rp::BikeController& bc, const rp::Rigidbody& rb);
    bool pastTheEnd(const rp::GameObject& bike, const rp::BikeController& bc);
    void forgetRouteAfterReset(const rp::BikeController& bc);
    bool waitWhileLying(const Senses& s);
    void holdBoxedIn(const Senses& s, float dt);
    float wantedSpeed(const Senses& s, const Steering& st);
    void handleLikeKeys(const Senses& s, float& throttle, Steering& st) const;
    void traceRiding(const Senses& s, float wanted, float throttle, const Steering& st);
};

void Autopilot::Reflect(rp::ClassBuilder<Autopilot>& c) {
    c.state("phase", &Autopilot::phase)
        .state("goal", &Autopilot::goal)
        .state("plannedPoints", &Autopilot::plannedPoints)
        .state("reversals", &Autopilot::reversals)
        .state("keyboard", &Autopilot::keyboard)
        .state("reaction", &Autopilot::reaction)
        .state("decisionRate", &Autopilot::decisionRate)
        .state("trace", &Autopilot::trace);
}
RP_COMPONENT(Autopilot)

Autopilot::Autopilot() : ride_(std::make_unique<Ride>(this)) {}
Autopilot::~Autopilot() = default;

Autopilot* Autopilot::current() { return gRider.get(); }

void Autopilot::switchOn(bool keyboard, float reaction, float decisionRate) {
    if (!gRider) {
        rp::GameObject* o = rp::Engine::current().createObject("Autopilot");
        o->DontDestroyOnLoad();
        gRider = o->AddComponent<Autopilot>();
    }
    gRider->keyboard = keyboard;
    gRider->reaction = std::clamp(reaction, 0.0f, kMaxReaction);
    gRider->decisionRate = std::clamp(decisionRate, kMinRate, kMaxRate);
}

float Autopilot::decisionSeconds() const { return 1.0f / std::clamp(decisionRate, kMinRate, kMaxRate); }

void Autopilot::switchOff() {
    if (Autopilot* a = gRider.get()) a->go().Destroy();
    gRider = nullptr;
    rp::Input::setScriptDrive(std::nullopt);
}

void Autopilot::enter(Phase p) {
    phase_ = p;
    switch (p) {
        case Phase::Waiting: phase = "waiting"; break;
        case Phase::Riding: phase = "riding"; break;
        case Phase::RunUp: phase = "runup"; break;
        case Phase::Reversing: phase = "reversing"; break;
        case Phase::Fallen: phase = "fallen"; break;
        case Phase::Holding: phase = "holding"; break;
        case Phase::Finishing: phase = "finishing"; break;
    }
}

// Switched off or gone with the engine: the controls are let go.
void Autopilot::OnDisable() {
    if (phase_ != Phase::Waiting) rp::Input::setScriptDrive(std::nullopt);
}

// On the physics step, as the bike's own controls are: the same ride at any frame rate.
void Autopilot::FixedUpdate() {
    Ride& r = *ride_;
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (m != r.manager.get()) startOver(m);
    // Until the countdown runs (objective dialog, intro flight) the rider keeps its hands off.
    if (!m || !m->check || !m->Loader || !m->FinalPoint) return;
    rp::GameObject* bike = m->Loader.get();
    auto* bc = bike->GetComponent<rp::BikeController>();
    auto* rb = bike->GetComponent<rp::Rigidbody>();
    if (!bc || !rb) return;
    const std::optional<float> dt = r.nextDecision(*bike, *bc, *rb);
    if (!dt) return;

    if (r.pastTheEnd(*bike, *bc)) return;
    if (!r.surveyed) r.survey(*m, *bike, *bc);
    if (trace && !r.dumped) r.dumpJumps();

    const Senses s = r.sense(*m, *bike, *bc, *rb, *dt);
    r.lastS = s.here.x;
    goal = saturatingAdd(m->scoress, kMargin);

    r.forgetRouteAfterReset(*bc);
    if (r.waitWhileLying(s)) return;

    r.sincePlan += *dt;
    if (r.planDue(s)) {
        r.replan(s, goal);
        plannedPoints = r.route.points;
    }
    if (phase_ == Phase::Reversing && r.backOut(s)) return;
    if (!r.route.valid()) {
        r.holdBoxedIn(s, *dt);
        return;
    }

    Steering st = r.steering(s);
    const float wanted = r.wantedSpeed(s, st);

    if (phase_ == Phase::RunUp && r.backUp(s)) return;
    enter(Phase::Riding);

    float throttle = r.throttleFor(s, wanted, st.steer);
    if (keyboard) r.handleLikeKeys(s, throttle, st);
    r.watchStuck(s, throttle, st.alpha);
    r.traceRiding(s, wanted, throttle, st);
    r.drive(*bike, *bc, throttle, st.steer);
}

// A new level (or none): start over, and let go of what the last one held.
void Autopilot::startOver(FreeModeGameManager* m) {
    if (phase_ != Phase::Waiting) rp::Input::setScriptDrive(rp::Input::DriveInput{});
    *ride_ = Ride(this);
    ride_->manager = m;
    enter(Phase::Waiting);
    goal = plannedPoints = 0;
}

// ---- the steps of a frame, in the order Update takes them --------------------------------

// The clocks run and the rider looks every step; a player's hands decide only every so often,
// the keys held as they are in between. The time the decision covers, or none this step.
std::optional<float> Autopilot::Ride::nextDecision(const rp::GameObject& bike, const rp::BikeController& bc,
                                                   const rp::Rigidbody& rb) {
    const float step = rp::Time::fixedDeltaTime();
    clock += step;
    traceTime -= step;
    sinceDecision += step;
    look(bike, bc, rb);
    const float decision = self->decisionSeconds();
    if (self->keyboard && sinceDecision + 1e-4f < decision) return std::nullopt;
    const float dt = std::min(sinceDecision, self->keyboard ? decision : step);
    sinceDecision = 0.0f;
    return dt;
}

// Past the end point the run-off takes a bike at any speed: hands off.
bool Autopilot::Ride::pastTheEnd(const rp::GameObject& bike, const rp::BikeController& bc) {
    auto* lookAt = bike.GetComponent<LookAtCheckPoint>();
    if (!lookAt || !lookAt->isGameCompleted) return false;
    self->enter(Phase::Finishing);
    drive(bike, bc, 0.0f, 0.0f);
    return true;
}

// The bike righted itself somewhere new: plan again from there.
void Autopilot::Ride::forgetRouteAfterReset(const rp::BikeController& bc) {
    if (bc.resets != lastResets) {
        lastResets = bc.resets;
        route = Route{};
    }
}

// A fallen bike is set back on its wheels by itself: hands off until it is.
bool Autopilot::Ride::waitWhileLying(const Senses& s) {
    if (!s.lying) return false;
    if (self->phase_ != Phase::Fallen && self->trace)
        std::fprintf(stderr, "autopilot t=%.2f y=%.2f vy=%.2f s=%.1f l=%.2f v=%.1f fell\n", clock, s.pos.y, s.vel.y,
                     s.here.x, s.here.y, s.v);
    self->enter(Phase::Fallen);
    drive(s.bike, s.bc, 0.0f, 0.0f);
    return true;
}

// Boxed in (against a cone, askew on a kerb): stop, then back out and look again.
void Autopilot::Ride::holdBoxedIn(const Senses& s, float dt) {
    if (self->phase_ != Phase::Holding) holdTime = 0.0f;
    self->enter(Phase::Holding);
    holdTime += dt;
    if (holdTime > 1.0f && std::abs(s.v) < 0.5f) {
        startBackOut(s, reverseSteer > 0.0f ? -1.0f : 1.0f);
        return;
    }
    drive(s.bike, s.bc, s.v > 0.5f ? -1.0f : 0.0f, 0.0f);
}

float Autopilot::Ride::wantedSpeed(const Senses& s, const Steering& st) {
    const float bends = bendSpeed(s, st.alpha);
    float wanted = bends;
    // Collecting: steady enough to hit what it aims at.
    if (s.score < self->goal && self->plannedPoints > 0) wanted = std::min(wanted, kCollectSpeed);
    wanted = jumpAhead(s, wanted, bends);
    // Never into the end point without the target score: that is a crash.
    float endS = grid.sliceS(grid.endSlice);
    if (s.score < s.m.scoress)
        wanted = std::min(wanted, std::sqrt(2.0f * 0.6f * s.bc.brakeForce * std::max(0.0f, endS - 5.0f - s.here.x)));
    return wanted;
}

void Autopilot::Ride::handleLikeKeys(const Senses& s, float& throttle, Steering& st) const {
    // Braking with the bars over at speed, a bike on keys slews round: a player heading along
    // the road lets the throttle go instead, and brakes only when a bend asks for all of it.
    if (throttle < 0.0f && throttle > -0.9f && std::abs(st.steer) > kKeySteer && s.v > kKeyBrakeTurnSpeed &&
        std::abs(st.alpha) < 0.6f)
        throttle = 0.0f;
    // Facing back down the course on keys, nearly stopped: a turn in three moves, backing
    // with the bars away from the way, then on round; riding a U-turn forward would take it
    // off the road or over the edge it came from.
    if (std::abs(st.alpha) > 2.2f && s.v < 3.0f && s.grounded) {
        throttle = -1.0f;
        st.steer = st.alpha > 0.0f ? -1.0f : 1.0f;
    }
}

void Autopilot::Ride::traceRiding(const Senses& s, float wanted, float throttle, const Steering& st) {
    if (!self->trace || traceTime > 0.0f) return;
    traceTime = self->keyboard ? 0.0f : 0.5f;  // on keys, every decision
    std::fprintf(stderr, "autopilot t=%.2f y=%.2f vy=%.2f s=%.1f l=%.2f route=%.2f v=%.1f want=%.1f th=%.2f st=%.2f a=%.2f w=%.2f score=%d/%d plan=%d %s%s\n",
                 clock, s.pos.y, s.vel.y, s.here.x, s.here.y, route.at(grid, s.here.x), s.v, wanted, throttle, st.steer,
                 st.alpha, s.yawRate, s.score, s.m.scoress, self->plannedPoints, self->phase.c_str(), s.grounded ? "" : " air");
}

void Autopilot::Ride::drive(const rp::GameObject& bike, const rp::BikeController& bc, float throttle, float steer) {
    lastSteer = steer;
    if (self->trace && self->phase_ != Phase::Riding && traceTime <= 0.0f) {
        traceTime = 0.5f;
        std::fprintf(stderr, "autopilot t=%.1f y=%.2f v=%.1f th=%.2f st=%.2f %s\n", clock, bike.position().y,
                     bc.speed / 3.6f, throttle, steer, self->phase.c_str());
    }
    if (self->keyboard) {
        // Only what the keys give: each of throttle, brake and steer all or nothing.
        auto key = [](float value, float below) { return value > below ? 1.0f : value < -below ? -1.0f : 0.0f; };
        float steerKey = key(steer, kKeySteer);
        if (keys.empty() || keys.back().second != steerKey) keys.emplace_back(clock, steerKey);
        while (keys.size() > 1 && keys[1].first <= clock - 2.0f * self->reaction - self->decisionSeconds()) keys.pop_front();
        rp::Input::setScriptDrive(rp::Input::DriveInput{key(throttle, kKeyThrottle), steerKey, true});
        return;
    }
    rp::Input::setScriptDrive(rp::Input::DriveInput{std::clamp(throttle, -1.0f, 1.0f), std::clamp(steer, -1.0f, 1.0f)});
}

// Once, when the countdown first runs: the course from the bike to the end point, the
// scoring objects on it, and how high the bike's frame rides.
void Autopilot::Ride::survey(FreeModeGameManager& m, rp::GameObject& bike, const rp::BikeController& bc) {
    Vec3 start = bike.position(), end = m.FinalPoint->position();
    Vec3 flat(end.x - start.x, 0.0f, end.z - start.z);
    Vec3 dir = horizontal(flat) > 1e-3f ? flat / horizontal(flat) : Vec3(0.0f, 0.0f, 1.0f);
    float depth = 0.0f;
    if (auto b = autopilot::colliderBounds(*m.FinalPoint)) {
        Vec3 half = (b->second - b->first) * 0.5f;
        depth = std::abs(half.x * dir.x) + std::abs(half.z * dir.z);
    }
    autopilot::Clearance k;
    const rp::BikeController* bcp = &bc;
    const float settle = self->keyboard ? kKeyRunUpExtra : 0.0f;
    k.runUp = [bcp, settle](float need) {
        return runUpDistance(*bcp, kCollectSpeed, std::min(need, 0.97f * bcp->topSpeed / 3.6f)) + settle;
    };
    // Along the road's own line where the level has one, as wide as its widest stretch.
    std::vector<Vec3> line;
    float halfWidth = 10.0f;
    if (const CourseRoad* road = CourseRoad::find(); road && road->points.size() >= 2) {
        line = road->points;
        float widest = 0.0f;
        for (float w : road->width) widest = std::max(widest, w);
        halfWidth = widest * 0.5f + road->kerbWidth + 2.0f;
    }
    grid = autopilot::surveyCourse(start, end, depth, rp::GameObject::FindGameObjectsWithTag("GameOver"), k, std::move(line),
                                   halfWidth);
    lastS = grid.toCourse(start).x;
    surveyed = true;
    const auto content = catalogue::get();
    for (const catalogue::ScoringTag& t : content->scoring)
        for (rp::GameObject* o : rp::GameObject::FindGameObjectsWithTag(t.tag)) objects.push_back({o, t.tag, t.points});
    // How high the bike's frame rides: anything lower only meets the wheels.
    const autopilot::Sample& under = grid.at(grid.sliceAt(0.0f), grid.colAt(0.0f));
    float ground = under.ground ? under.height : start.y;
    frameClear = 1e9f;
    bike.visit([&](rp::GameObject& o) {
        bool solid = false;
        for (const auto& comp : o.components())
            if (auto* col = dynamic_cast<const rp::Collider*>(comp.get()); col && !col->isTrigger) solid = true;
        if (solid)
            if (auto b = autopilot::colliderBounds(o)) frameClear = std::min(frameClear, b->first.y - ground);
    });
    if (frameClear > 5.0f) frameClear = 0.0f;
}

// With trace on, once: where the course's jumps are and the speeds they need.
void Autopilot::Ride::dumpJumps() {
    dumped = true;
    for (int i = 0; i < grid.slices; ++i)
        if (grid.jumpSpeed[static_cast<size_t>(i)] > 0.0f &&
            (i + 1 == grid.slices || grid.jumpSpeed[static_cast<size_t>(i + 1)] != grid.jumpSpeed[static_cast<size_t>(i)]))
            std::fprintf(stderr, "autopilot jump s<=%.1f speed %.1f\n", grid.sliceS(i), grid.jumpSpeed[static_cast<size_t>(i)]);
}

// This step's look, remembered as long as the keyboard rider may need it.
void Autopilot::Ride::look(const rp::GameObject& bike, const rp::BikeController& bc, const rp::Rigidbody& rb) {
    GetPoints* holder = GetPoints::instance.get();
    Vec3 fwd = bike.forward();
    fwd.y = 0.0f;
    fwd = horizontal(fwd) > 1e-3f ? fwd / horizontal(fwd) : Vec3(0.0f);
    seen.push_back({clock, holder ? holder->score : 0, bike.position(), rb.velocity(), fwd, rb.angularVelocity().y,
                    bc.steering, bc.speed / 3.6f, bc.grounded, bc.lyingTime > 0.0f});
    while (seen.size() > 2 && seen[1].clock <= clock - self->reaction - 1e-4f) seen.pop_front();
}

Senses Autopilot::Ride::sense(FreeModeGameManager& m, rp::GameObject& bike, rp::BikeController& bc, rp::Rigidbody& rb,
                              float dt) const {
    // The full rider sees the bike as it is; the keyboard rider as it was a reaction time ago,
    // and reckons on from there to the middle of the time its keys will act, as a player does.
    const Seen& at = self->keyboard ? seen.front() : seen.back();
    Vec3 fwd = horizontal(at.fwd) > 1e-3f ? at.fwd : grid.alongAt(lastS);
    Vec3 pos = at.pos;
    if (self->keyboard) {
        float late = clock - at.clock + 0.5f * self->decisionSeconds();
        pos += at.vel * late;
        fwd = glm::angleAxis(at.yawRate * late, rp::kUp) * fwd;
    }
    // The controls act a step or two late: steer for where the bike is about to be. Read near
    // where it was, so that the other leg of a hairpin is not taken for this one.
    const Vec2 here = grid.toCourse(pos + at.vel * 0.06f, lastS);
    return Senses{m, bike, bc, rb, dt, at.score, pos, at.vel, at.v, bc.topSpeed / 3.6f, fwd, here, at.grounded, at.lying,
                  at.yawRate};
}

// Off the route, its time up, or a score that changes what is worth collecting.
bool Autopilot::Ride::planDue(const Senses& s) const {
    const CourseGrid& g = grid;
    bool offRoute = !route.valid() || std::abs(route.at(g, s.here.x) - s.here.y) > 1.2f ||
                    s.here.x > g.sliceS(route.first + static_cast<int>(route.lateral.size()) - 1) - 20.0f;
    return offRoute || sincePlan > kReplanSeconds || s.score != plannedAtScore;
}

constexpr float kLightMass = 50.0f;  // kg: what the bike knocks off rather than stops at

void Autopilot::Ride::replan(const Senses& s, int goal) {
    const CourseGrid& g = grid;
    const Vec2 here = s.here;
    std::vector<Pickup> pickups;
    const bool wanted = s.score < goal;
    for (const Tracked& t : objects) {
        rp::GameObject* o = t.obj.get();
        if (!o || !o->activeInHierarchy()) continue;
        Pickup p;
        p.at = g.toCourse(o->position());
        p.points = t.points;
        if (p.at.x < here.x - 2.0f) continue;  // behind: out of the way
        if (auto b = autopilot::colliderBounds(*o)) {
            Vec3 half = (b->second - b->first) * 0.5f;
            Vec3 across = g.acrossAt(p.at.x);
            p.halfWidth = std::abs(half.x * across.x) + std::abs(half.z * across.z);
            const autopilot::Sample& under = g.at(g.sliceAt(p.at.x), g.colAt(p.at.y));
            float ground = under.ground ? under.height : s.pos.y;
            // Knocked into the sea, or out of reach above: not worth a try.
            if (b->second.y < ground - 1.0f || b->first.y > ground + 1.8f) continue;
            p.hazard = b->second.y < ground + frameClear + 0.08f;
        }
        // Once scored, an object is only something in the way, and a light one not even that:
        // the bike knocks it off for little of its speed, and braking or swerving for it, on
        // a run-up above all, costs more. A heavy one is a hazard; so is one not wanted.
        bool scored = !o->CompareTag(t.tag);
        const auto* body = o->GetComponent<rp::Rigidbody>();
        if (scored && (!body || body->mass < kLightMass)) continue;
        if (scored || !wanted) p.hazard = true;
        pickups.push_back(p);
    }
    int start = g.sliceAt(here.x);
    float slope = std::clamp(std::tan(angleTo(g.alongAt(here.x), s.fwd)), -1.0f, 1.0f);
    Route next = autopilot::planRoute(g, start, here.y, slope, pickups, kHorizonSlices);
    // Boxed in where it stands (on a kerb, at an edge): aim for the nearest free column.
    for (int d = 1; !next.valid() && d < g.cols; ++d)
        for (int c : {g.colAt(here.y) - d, g.colAt(here.y) + d}) {
            if (next.valid() || c < 0 || c >= g.cols) continue;
            int ahead = std::min(start + 2, g.slices - 1);
            if (g.flag(ahead, c) & autopilot::kBlocked) continue;
            next = autopilot::planRoute(g, start, g.colL(c), 0.0f, pickups, kHorizonSlices);
        }
    if (next.valid()) route = std::move(next);
    sincePlan = 0.0f;
    plannedAtScore = s.score;
}

// Pure pursuit of a point ahead on the route, held straight through ramps and narrow
// passages so that the bike does not cut in before it is through.
Steering Autopilot::Ride::steering(const Senses& s) const {
    const CourseGrid& g = grid;
    const rp::BikeController& bc = s.bc;
    float lookahead = std::clamp(1.5f + 0.25f * std::abs(s.v), 2.0f, 9.0f);
    float targetS = s.here.x + lookahead;
    float targetL = route.at(g, targetS);
    for (float at = s.here.x; at <= targetS; at += g.ds) {
        float l = route.at(g, at);
        if (g.flag(g.sliceAt(at), g.colAt(l)) & autopilot::kStraight) {
            targetL = l;
            break;
        }
    }
    Vec3 target = g.toWorld(targetS, targetL, s.pos.y);
    Vec3 toTarget = target - s.pos;
    float alpha = angleTo(s.fwd, toTarget);
    float dist = std::max(horizontal(toTarget), 0.5f);
    float kappa = 2.0f * std::sin(alpha) / dist;
    float wheelbase = bc.wheelbase();
    float maxSteer = bc.steerLimit(s.v);
    float steer = std::atan(kappa * wheelbase) / std::max(maxSteer, 1e-3f);
    if (std::abs(alpha) > 1.4f) steer = alpha > 0.0f ? 1.0f : -1.0f;  // facing away: turn round
    if (self->keyboard && std::abs(alpha) <= 1.4f) steer = keySteer(s);
    return {steer, alpha};
}

// The keyboard rider's steering: from what it saw a reaction time ago and the keys it has
// pressed since, it reckons where the bike is now, then tries each key for its next two
// decisions (and none after) on its model of the bike, and takes the first key of the try
// that keeps closest to the route over the next moment.
float Autopilot::Ride::keySteer(const Senses& s) const {
    const CourseGrid& g = grid;
    const rp::BikeController& bc = s.bc;
    const Seen& at = seen.front();
    struct Model {
        float x, z, psi, w, ramp;
    };
    const float v = std::max(std::abs(at.v), 0.5f);
    const float limit = bc.steerLimit(v), wheelbase = bc.wheelbase();
    const float dt = rp::Time::fixedDeltaTime();
    const float decision = self->decisionSeconds();
    auto step = [&](Model& m, float key) {
        bool back = key == 0.0f || (m.ramp != 0.0f && (key > 0.0f) != (m.ramp > 0.0f));
        float rate = dt / std::max(back ? bc.steerRampOut : bc.steerRampIn, 1e-3f);
        m.ramp += std::clamp((back ? 0.0f : key) - m.ramp, -rate, rate);
        float bars = m.ramp * std::abs(m.ramp);
        float wanted = v * std::tan(limit * bars) / wheelbase;
        m.w += (wanted - m.w) * std::min(1.0f, dt / kKeyTurnLag);
        m.psi += m.w * dt;
        m.x += v * std::sin(m.psi) * dt;
        m.z += v * std::cos(m.psi) * dt;
    };
    auto keyAt = [&](float t) {
        float k = 0.0f;
        for (const auto& [from, key] : keys)
            if (from <= t + 1e-4f) k = key;
        return k;
    };
    // Now, reckoned from what it saw.
    Model now{at.pos.x, at.pos.z, std::atan2(at.fwd.x, at.fwd.z), at.yawRate,
              std::copysign(std::sqrt(std::abs(at.steering)), at.steering)};
    for (float t = at.clock; t < clock - 1e-4f; t += dt) step(now, keyAt(t));
    // Off the route, and heading off it, over the horizon: what each pair of keys costs.
    auto cost = [&](float first, float second) {
        Model m = now;
        float c = 0.0f;
        int n = static_cast<int>(std::lround(kKeyHorizon / dt));
        for (int i = 1; i <= n; ++i) {
            float t = static_cast<float>(i) * dt;
            step(m, t <= decision ? first : t <= 2.0f * decision ? second : 0.0f);
            if (i % 5) continue;
            Vec2 c2 = g.toCourse(Vec3(m.x, 0.0f, m.z), s.here.x);
            float off = c2.y - route.at(g, c2.x);
            c += off * off;
        }
        Vec2 end = g.toCourse(Vec3(m.x, 0.0f, m.z), s.here.x);
        float slope = (route.at(g, end.x + 1.0f) - route.at(g, end.x - 1.0f)) * 0.5f;
        Vec3 dir = glm::normalize(g.alongAt(end.x) + g.acrossAt(end.x) * slope);
        float heading = angleTo(dir, Vec3(std::sin(m.psi), 0.0f, std::cos(m.psi)));
        float drift = heading * v * 0.6f;  // where that heading takes it in a little while
        return c + 3.0f * drift * drift;
    };
    float best = 0.0f, bestCost = 1e30f;
    for (float first : {0.0f, -1.0f, 1.0f})
        for (float second : {0.0f, -1.0f, 1.0f}) {
            float c = cost(first, second);
            if (c < bestCost - 1e-6f) bestCost = c, best = first;
        }
    return best;
}

// As fast as the bends ahead allow, braking in time for them.
float Autopilot::Ride::bendSpeed(const Senses& s, float alpha) const {
    const CourseGrid& g = grid;
    float wanted = s.top;
    for (float ahead = 0.0f; ahead <= 60.0f; ahead += 1.0f) {
        float at = s.here.x + ahead;
        // The road's own bend, tighter on its inside, and the route's weave across it.
        float road = g.curvatureAt(at);
        float l = route.at(g, at);
        // Over a few metres either side: the route's quarter-metre steps across the grid are
        // no bend, and braking for them at speed only unsettles the bike. The keyboard rider
        // swerves in coarser moves, and slows for them over a shorter stretch.
        const float base = self->keyboard ? kKeyWeaveBase : kWeaveBase;
        float weave = (route.at(g, at + base) - 2.0f * l + route.at(g, at - base)) / (base * base);
        float bend = std::abs(road / std::max(1.0f - road * l, 0.2f) + weave);
        if (bend < 1e-4f) continue;
        float vBend = std::sqrt(kSideAccel / bend);
        wanted = std::min(wanted, std::sqrt(vBend * vBend + 2.0f * 0.6f * s.bc.brakeForce * ahead));
    }
    if (std::abs(alpha) > 0.6f) wanted = std::min(wanted, 5.0f);
    // Facing away, on keys: nearly stop before turning round, or the turn runs off the road.
    if (self->keyboard && std::abs(alpha) > 1.4f) wanted = std::min(wanted, kKeyTurnRoundSpeed);
    // A bridge ahead is taken steadily, and only square and on its line: off it is the water.
    const float brake = 0.6f * s.bc.brakeForce;
    const float heading = std::abs(angleTo(g.alongAt(s.here.x), s.fwd));
    const bool lined = heading < 0.12f && std::abs(route.at(g, s.here.x) - s.here.y) < 0.4f;
    for (float ahead = 0.0f; ahead <= 30.0f; ahead += 1.0f) {
        float at = s.here.x + ahead;
        if (!(g.flag(g.sliceAt(at), g.colAt(route.at(g, at))) & autopilot::kNarrow)) continue;
        float onIt = lined ? kBridgeSpeed : 4.0f;
        wanted = std::min(wanted, std::sqrt(onIt * onIt + 2.0f * brake * ahead));
        break;
    }
    return wanted;
}

// A jump ahead (or its lip just passed, until the bike is off it): up to its speed in time,
// and full throttle over the lip. If the bike cannot get there from here, or will not meet
// the ramp square and on its line, it stops short and backs up for another go: a jump taken
// slow or crooked ends in the sea. Returns the speed wanted; `bends` is what the bends ahead
// allow, which a run-up does not outrun.
float Autopilot::Ride::jumpAhead(const Senses& s, float wanted, float bends) {
    const CourseGrid& g = grid;
    const rp::BikeController& bc = s.bc;
    const Vec2 here = s.here;
    const float v = s.v;
    int cur = g.sliceAt(here.x);
    int lip = -1;
    for (int j = std::max(0, cur - 4); j < g.slices && g.sliceS(j) < here.x + 80.0f; ++j)
        if (g.jumpSpeed[static_cast<size_t>(j)] > 0.0f) {
            lip = j;
            while (lip + 1 < g.slices && g.jumpSpeed[static_cast<size_t>(lip + 1)] > 0.0f) ++lip;
            break;
        }
    if (lip >= 0 && g.sliceS(lip) + 2.0f < here.x) lip = -1;
    if (lip < 0) return wanted;
    float need = std::min(g.jumpSpeed[static_cast<size_t>(lip)], 0.97f * s.top);
    float toLip = g.sliceS(lip) - here.x;
    float runUp = runUpDistance(bc, v, need);
    // A little over what it needs, never flat out: a fast bike would fly past the landing. On
    // the jump's run-up (or as soon as it takes that long to get up to speed) and from then on:
    // a run-up ridden in fits and starts leaves the bike short at the lip.
    const bool onRunUp = g.jumpSpeed[static_cast<size_t>(cur)] > 0.0f;
    if (onRunUp || runUp + 12.0f >= toLip) wanted = std::min({s.top, need + 2.0f, bends});
    // A bike faster than that eases off in good time: hard braking on the run-up throws it
    // off its line.
    const float atFoot = need + 2.0f;
    wanted = std::min(wanted, std::sqrt(atFoot * atFoot + 2.0f * 0.25f * bc.brakeForce * std::max(toLip - 6.0f, 0.0f)));
    // On keys the brake comes a decision late, on top of the reckoning ahead in sense().
    float stopping = v * v / (2.0f * 0.6f * bc.brakeForce) + (self->keyboard ? v * self->decisionSeconds() : 0.0f);
    // Square: heading down the course, and where that heading meets the lip the ramp
    // carries the bike's whole width over the gap.
    float heading = angleTo(g.alongAt(here.x), s.fwd);
    // Far out the bike will follow its route onto the ramp (the course may still bend on the
    // way); close in it goes straight on from where it heads.
    const bool close = toLip < 8.0f;
    float atLip = close ? here.y + std::tan(std::clamp(heading, -1.0f, 1.0f)) * std::max(toLip, 0.0f)
                        : route.at(g, g.sliceS(lip));
    int over = std::min(lip + 3, g.slices - 1);
    bool square = !close || std::abs(heading) < 0.3f;
    for (float dl = -0.25f; square && dl <= 0.25f; dl += 0.25f) {
        std::uint8_t f = g.flag(over, g.colAt(atLip + dl));
        square = (f & autopilot::kGap) && !(f & autopilot::kBlocked);
    }
    bool fastEnough = runUp <= std::max(toLip, 0.0f) + 2.0f;
    // Close to the lip and nearly up to speed, stopping is worse than going.
    bool committed = toLip < 6.0f && s.grounded && v > 0.85f * need;
    bool tooSlowFromHere = v < 0.6f * need && runUp > toLip;
    bool lastChance = toLip > 0.0f && toLip < stopping + 3.0f && (!square || !fastEnough);
    if (runUpDoneFor != lip) runUps = 0;
    if (self->phase_ == Phase::Riding && s.grounded && runUps < 3 && !committed && (tooSlowFromHere || lastChance)) {
        self->enter(Phase::RunUp);
        runUpTo = g.sliceS(lip) - runUpDistance(bc, 0.0f, need) - 3.0f;
        runUpDoneFor = lip;
        runUpTime = 0.0f;
        ++runUps;
        ++self->reversals;
        if (self->trace)
            std::fprintf(stderr, "autopilot runup at s=%.1f toLip=%.1f v=%.1f need=%.1f square=%d fast=%d heading=%.2f atLip=%.2f\n",
                         here.x, toLip, v, need, square, fastEnough, heading, atLip);
    }
    return wanted;
}

// The run-up: straight back along the course toward the route's line; it stops where the
// ground behind ends or rises into a wall. Backing down a ramp is what the run-up is for.
// True while it is still backing up (it has driven this frame).
bool Autopilot::Ride::backUp(const Senses& s) {
    const CourseGrid& g = grid;
    const Vec2 here = s.here;
    const autopilot::Sample& at = g.at(g.sliceAt(here.x), g.colAt(here.y));
    const autopilot::Sample& behind = g.at(g.sliceAt(here.x - 2.5f), g.colAt(here.y));
    bool groundBehind = behind.ground && !behind.crash && (!at.ground || behind.height - at.height < 0.3f) &&
                        !(g.flag(g.sliceAt(here.x - 2.5f), g.colAt(here.y)) & autopilot::kBlocked);
    runUpTime += s.dt;
    if (here.x <= runUpTo || !groundBehind || runUpTime > 8.0f) {
        self->enter(Phase::Riding);
        return false;
    }
    float heading = angleTo(s.fwd, g.alongAt(here.x));
    float drift = route.at(g, here.x) - here.y;  // to the right is positive
    drive(s.bike, s.bc, -1.0f, std::clamp(-2.0f * heading + 0.4f * drift, -1.0f, 1.0f));
    return true;
}

// Stuck against something: back out, turning away, then try again on a new route. True
// while it is still backing out (it has driven this frame).
bool Autopilot::Ride::backOut(const Senses& s) {
    reverseTime -= s.dt;
    if (reverseTime > 0.0f) {
        drive(s.bike, s.bc, -1.0f, reverseSteer);
        return true;
    }
    self->enter(Phase::Riding);
    stuckTime = 0.0f;
    route = Route{};
    return false;
}

float Autopilot::Ride::throttleFor(const Senses& s, float wanted, float& steer) const {
    const float v = s.v;
    if (!s.grounded) {
        // In the air: level for the landing and hold the course's heading.
        steer = std::clamp(1.5f * angleTo(s.fwd, grid.alongAt(s.here.x)), -1.0f, 1.0f);
        return 0.4f;
    }
    if (v < wanted - 0.5f) return 1.0f;
    if (wanted < 0.5f) return v > 0.2f ? -1.0f : 0.0f;  // stop, and stay stopped
    if (v > wanted + 1.0f) return -std::clamp((v - wanted) / 4.0f, 0.2f, 1.0f);
    return 0.35f;
}

void Autopilot::Ride::startBackOut(const Senses& s, float steer) {
    self->enter(Phase::Reversing);
    reverseTime = kReverseSeconds;
    reverseSteer = steer;
    ++self->reversals;
    stuckTime = 0.0f;
    drive(s.bike, s.bc, -1.0f, steer);
}

// Full throttle on the ground and going nowhere for a while: stuck, so back out from the
// next frame on.
void Autopilot::Ride::watchStuck(const Senses& s, float throttle, float alpha) {
    // A wheel hung on a kerb reads as off the ground: stuck all the same.
    if (throttle > 0.5f && std::abs(s.v) < 0.8f) {
        stuckTime += s.dt;
        // Backing with the bars turned away swings the nose toward the target.
        if (stuckTime > kStuckSeconds) startBackOut(s, alpha > 0.0f ? -1.0f : 1.0f);
    } else {
        stuckTime = 0.0f;
    }
}

namespace {

rp::automation::Result autopilotCommand(rp::automation::Context& ctx, const std::vector<std::string>& args) {
    const auto bad = [] { return rp::automation::Result::error("expected autopilot on|keyboard [DELAY] [RATE]|off"); };
    if (args.empty() || (args[0] != "on" && args[0] != "keyboard" && args[0] != "off")) return bad();
    const std::string mode = args[0];
    if (mode != "keyboard" && args.size() != 1) return bad();
    float reaction = kReactionSeconds, rate = 1.0f / kDecisionSeconds;
    if (args.size() > 3) return bad();
    if (args.size() > 1 && (!rp::automation::parseFloat(args[1], reaction) || reaction < 0.0f || reaction > kMaxReaction))
        return rp::automation::Result::error(
            fmt::format("expected a reaction delay from 0 to {} seconds, found {}", kMaxReaction, args[1]));
    if (args.size() > 2 && (!rp::automation::parseFloat(args[2], rate) || rate < kMinRate || rate > kMaxRate))
        return rp::automation::Result::error(
            fmt::format("expected from {} to {} decisions a second, found {}", kMinRate, kMaxRate, args[2]));
    ctx.runFrame([mode, reaction, rate] {
        if (mode == "off") Autopilot::switchOff();
        else Autopilot::switchOn(mode == "keyboard", reaction, rate);
    });
    return rp::automation::Result::ok();
}

[[maybe_unused]] const bool registered = [] {
    rp::automation::registerCommand("autopilot", autopilotCommand);
    return true;
}();

}  // namespace
