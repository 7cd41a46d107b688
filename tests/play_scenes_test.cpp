// The generated level and results scenes: each loads, is wired the way the level components
// rely on, and reads as a course that can be finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>
#include <string>
#include <utility>

#include "core/catalogue.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "play/guide_arrow.h"
#include "play/next_position.h"
#include "engine/camera.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "bike/bike_controller.h"
#include "results/final_game_over.h"
#include "tests/engine_fixture.h"

namespace {

bool isTrigger(const rp::GameObject& o) {
    auto* c = o.GetComponent<rp::Collider>();
    return c && c->isTrigger;
}

class SceneFiles : public EngineFixture {
public:
    void open(const std::string& name) {
        rp::EngineConfig cfg;
        cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
        makeEngine(cfg);
        ASSERT_TRUE(engine->openScene(name)) << name;
        engine->runFrame();
    }
    bool shown(const rp::Ref<rp::GameObject>& o) { return o && o->activeInHierarchy(); }
};

TEST_F(SceneFiles, EveryLevelIsWiredAndCanBeFinished) {
    for (int n = 1; n <= catalogue::levelCount(); ++n) {
        SCOPED_TRACE(n);
        int vehicle = (n - 1) % 6 + 1;
        rp::PlayerPrefs::SetInt(keys::Level, n);
        rp::PlayerPrefs::SetInt(keys::Vehicle, vehicle);
        open(sceneload::levelSceneName(n));
        auto* m = FreeModeGameManager::instance.get();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->CarsList.size(), static_cast<size_t>(catalogue::bikeCount()));
        for (size_t b = 0; b < m->CarsList.size(); ++b) {
            ASSERT_TRUE(m->CarsList[b]);
            EXPECT_GE(m->CarsList[b]->childCount(), 2u);
            EXPECT_EQ(m->CarsList[b]->activeSelf(), static_cast<int>(b) == vehicle - 1);
        }
        ASSERT_TRUE(m->Loader);
        ASSERT_NE(GetPoints::instance.get(), nullptr);
        EXPECT_EQ(&GetPoints::instance->go(), m->Loader.get()) << "the ridden bike holds the score";
        EXPECT_GE(m->Particles.size(), 5u);
        for (auto& p : m->Particles) EXPECT_TRUE(p);
        ASSERT_TRUE(m->FinalPoint);
        EXPECT_EQ(m->FinalPoint->tag(), "EndPoint");
        EXPECT_TRUE(isTrigger(*m->FinalPoint));
        EXPECT_TRUE(shown(m->objectivedialoge));
        EXPECT_EQ(shown(m->animcamera), n < 4);
        EXPECT_EQ(shown(m->maincamera), n >= 4);
        EXPECT_EQ(m->totalpoints->text, "/" + std::to_string(m->scoress));

        int available = 0, crashZones = 0;
        engine->forEachObject([&](rp::GameObject& o) {
            available += GetPoints::pointsFor(o.tag());
            if (o.tag() == "GameOver" && isTrigger(o)) ++crashZones;
        });
        EXPECT_GE(m->scoress, 20) << "every level asks for some points";
        EXPECT_LE(m->scoress, available * 3 / 4) << "a good player can beat the target with a margin";
        EXPECT_GE(crashZones, 1);
        EXPECT_GT(m->totalTime, 30.0f);

        // The buttons' paths: into play, pause and back.
        m->objectiveok();
        if (n < 4) m->SkipIntro();
        EXPECT_TRUE(shown(m->controls));
        m->pauseFunction();
        EXPECT_TRUE(shown(m->pauseMenu));
        m->resumeFunction();
    }
}

TEST_F(SceneFiles, ResultsSceneShowsTheOutcome) {
    rp::PlayerPrefs::SetInt(keys::Level, 6);
    rp::PlayerPrefs::SetInt(keys::UnlockedLevel, 6);
    rp::PlayerPrefs::SetInt(keys::Earning, 150);
    rp::PlayerPrefs::SetInt(keys::Time, 37);
    rp::PlayerPrefs::SetString(keys::GameOver, outcome::LevelComplete);
    open(scenes::GameOver);
    auto* s = engine->findComponent<FinalGameOver>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(shown(s->levelComplete));
    EXPECT_FALSE(shown(s->crash));
    EXPECT_FALSE(shown(s->timeUp));
    EXPECT_TRUE(shown(s->dialog));
    EXPECT_FALSE(shown(s->loading));
    EXPECT_EQ(s->timeTxt->GetComponent<rp::Text>()->text, " 37 Sec");
    EXPECT_EQ(s->earningTxt->GetComponent<rp::Text>()->text, " $ 150");
    EXPECT_TRUE(s->loadingbar);
    EXPECT_TRUE(shown(s->nextbtn));
}

// The arrow names the next gate still to pass, then the end point, and points the way on
// along the road whichever way the bike faces; the pointer itself leans that way.
TEST_F(SceneFiles, TheGuideArrowNamesTheNextGateThenTheEndAndPointsOnWhicheverWayTheBikeFaces) {
    rp::PlayerPrefs::SetInt(keys::Level, 4);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 2);
    open(sceneload::levelSceneName(4));
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const CourseRoad* road = CourseRoad::find();
    ASSERT_TRUE(m && road);
    rp::GameObject& bike = *m->Loader;
    auto* arrow = bike.child(0)->GetComponent<GuideArrow>();
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(arrow->pointer);
    std::vector<rp::GameObject*> gates;
    engine->forEachObject([&](rp::GameObject& o) {
        if (o.GetComponent<NextPosition>()) gates.push_back(&o);
    });
    ASSERT_GE(gates.size(), 2u);
    auto level = [](rp::Vec3 v) {
        v.y = 0.0f;
        return glm::normalize(v);
    };
    auto pointsOn = [&] {
        float s = road->distanceAlong(bike.position());
        rp::Vec3 way = road->forwardAt(s + 10.0f);
        return glm::dot(arrow->heading, way) > 0.9f && glm::dot(level(arrow->pointer->forward()), arrow->heading) > 0.8f;
    };
    auto inFront = [&] { return glm::dot(arrow->pointer->position() - bike.position(), bike.forward()) > 2.0f; };
    engine->runFrame();
    EXPECT_EQ(arrow->aim.get(), gates[0]);
    EXPECT_TRUE(pointsOn());
    EXPECT_TRUE(inFront());
    // Spun round: the arrow is still in front of the bike and still points the way on.
    bike.setRotation(glm::angleAxis(glm::radians(180.0f), rp::kUp));
    engine->runFrame();
    EXPECT_TRUE(inFront());
    EXPECT_TRUE(pointsOn());
    // Past the first gate: the next; past them all: the end point.
    gates[0]->SetActive(false);
    engine->runFrame();
    EXPECT_EQ(arrow->aim.get(), gates[1]);
    for (rp::GameObject* g : gates) g->SetActive(false);
    engine->runFrame();
    EXPECT_EQ(arrow->aim.get(), m->FinalPoint.get());
    EXPECT_TRUE(pointsOn());
    // Riding into the end point, the pointer ahead of the bike already level with it or past
    // it: the arrow points on through it, not back or sideways at it.
    float end = road->distanceAlong(m->FinalPoint->position());
    for (float before : {15.0f, 7.0f, 3.0f}) {
        SCOPED_TRACE(before);
        bike.setPosition(road->pointAt(end - before) + rp::Vec3(0.0f, 0.5f, 0.0f));
        bike.setRotation(rp::lookRotation(road->forwardAt(end - before)));
        engine->runFrame();
        EXPECT_GT(glm::dot(arrow->heading, road->forwardAt(end)), 0.95f);
    }
}

// Ridden along the road of a course that doubles back on itself (hairpins, switchbacks), the
// arrow names the gate the road reaches next, not the one nearest the straight line from the
// start to the end, and points at a place on the road's line a little way on, never across
// the bend.
TEST_F(SceneFiles, TheGuideArrowFollowsTheRoadThroughHairpins) {
    for (int level : {7, 13, 15}) {
        SCOPED_TRACE(level);
        rp::PlayerPrefs::SetInt(keys::Level, level);
        rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
        open(sceneload::levelSceneName(level));
        FreeModeGameManager* m = FreeModeGameManager::instance.get();
        const CourseRoad* road = CourseRoad::find();
        ASSERT_TRUE(m && road);
        rp::GameObject& bike = *m->Loader;
        auto* arrow = bike.child(0)->GetComponent<GuideArrow>();
        ASSERT_TRUE(arrow && arrow->pointer);
        // Each gate's place on the line, by the nearest frame, found the slow way.
        auto nearestFrame = [&](rp::Vec3 p) {
            size_t best = 0;
            for (size_t i = 1; i < road->points.size(); ++i)
                if (glm::distance(road->points[i], p) < glm::distance(road->points[best], p)) best = i;
            return best;
        };
        std::vector<std::pair<size_t, rp::GameObject*>> gates;
        for (const auto& g : road->gates) gates.push_back({nearestFrame(g->position()), g.get()});
        ASSERT_GE(gates.size(), 3u);
        const size_t end = nearestFrame(m->FinalPoint->position());
        int checked = 0;
        // The level waits under its objective dialog: nothing moves or is passed but the bike.
        for (size_t i = 0; i + 1 < end; i += 3) {
            rp::Vec3 ahead = road->points[i + 1] - road->points[i];
            ahead.y = 0.0f;
            bike.setPosition(road->points[i] + rp::Vec3(0.0f, 0.5f, 0.0f));
            bike.setRotation(rp::lookRotation(glm::normalize(ahead)));
            engine->runFrame();
            rp::GameObject* expected = m->FinalPoint.get();
            size_t expectedAt = end;
            for (auto& [at, g] : gates)
                if (at > i + 1 && at < expectedAt) expected = g, expectedAt = at;
            // A gate within a few metres of the bike may count as reached either way.
            bool nearGate = false;
            for (auto& [at, g] : gates) nearGate |= (at > i ? at - i : i - at) < 3;
            if (nearGate) continue;
            ASSERT_EQ(arrow->aim.get(), expected) << "at frame " << i << " of " << end << ": " << arrow->aim->name()
                                                << " instead of " << expected->name();
            float here = road->distanceAlong(road->points[i]);
            if (glm::distance(arrow->aimPoint, m->FinalPoint->position()) > 1e-3f) {
                size_t at = nearestFrame(arrow->aimPoint);
                float on = road->distanceAlong(road->points[at]);
                ASSERT_LT(glm::distance(arrow->aimPoint, road->points[at]), 1.5f) << "on the line, at frame " << i;
                ASSERT_GT(on - here, arrow->ahead) << "m on, at frame " << i;
                ASSERT_LT(on - here, arrow->lookFarthest + 2.0f) << "m on, at frame " << i;
            }
            rp::Vec3 to = arrow->aimPoint - arrow->pointer->position();
            rp::Vec3 f = arrow->pointer->forward();
            to.y = f.y = 0.0f;
            ASSERT_GT(glm::dot(glm::normalize(to), glm::normalize(f)), 0.8f) << "leans that way, at frame " << i;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

// The company on the way: ridden 200 m along a bending course, the flyer keeps ahead of the
// bike and above it with its nose toward the end point, and the flock stays near; neither is
// left at the start.
TEST_F(SceneFiles, TheFlyerAndTheFlockKeepUpWithTheRide) {
    rp::PlayerPrefs::SetInt(keys::Level, 2);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
    open(sceneload::levelSceneName(2));
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const CourseRoad* road = CourseRoad::find();
    ASSERT_TRUE(m && road);
    m->objectiveok();
    m->SkipIntro();
    rp::GameObject& bike = *m->Loader;
    rp::GameObject* flyer = engine->findObject("Flyer");
    rp::GameObject* body = engine->findObject("Flyer/Body");
    rp::GameObject* flock = engine->findObject("Flock");
    ASSERT_TRUE(flyer && body && flock);
    for (float s = 10.0f; s < 210.0f; s += 0.5f) {  // 30 m/s
        bike.setPosition(road->pointAt(s) + rp::Vec3(0.0f, 0.5f, 0.0f));
        bike.setRotation(rp::lookRotation(road->forwardAt(s)));
        engine->runFrame();
    }
    for (int k = 0; k < 120; ++k) {
        bike.setPosition(road->pointAt(210.0f) + rp::Vec3(0.0f, 0.5f, 0.0f));
        engine->runFrame();
    }
    const rp::Vec3 at = bike.position();
    EXPECT_LT(glm::distance(flyer->position(), at), 40.0f);
    EXPECT_GT(glm::dot(flyer->position() - at, road->forwardAt(210.0f)), 5.0f) << "ahead of the bike";
    EXPECT_GT(flyer->position().y, at.y + 3.0f);
    rp::Vec3 seen = rp::Camera::main()->worldToScreenPoint(flyer->position(), rp::Screen::width(), rp::Screen::height());
    EXPECT_TRUE(seen.z > 0.0f && seen.x > 0.0f && seen.x < rp::Screen::width() && seen.y > 0.0f &&
                seen.y < rp::Screen::height())
        << "in the rider's view";
    EXPECT_LT(glm::distance(flock->position(), at), 40.0f);
    rp::Vec3 toEnd = glm::normalize(m->FinalPoint->position() - body->position());
    EXPECT_GT(glm::dot(body->forward(), toEnd), 0.99f);
}

// The intro's lens starts on the flight's own aim and turns down toward the road as the
// intro goes on.
TEST_F(SceneFiles, TheIntroLensBlendsTowardTheRoad) {
    rp::PlayerPrefs::SetInt(keys::Level, 1);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
    open(sceneload::levelSceneName(1));
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    ASSERT_NE(m, nullptr);
    m->objectiveok();
    rp::GameObject* lens = engine->findObject("IntroCamera/Lens");
    rp::GameObject* lower = engine->findObject("IntroCamera/Lower");
    ASSERT_TRUE(lens && lower);
    ASSERT_TRUE(lens->activeInHierarchy());
    auto apart = [&] { return glm::degrees(std::acos(std::clamp(glm::dot(lens->forward(), lower->forward()), -1.0f, 1.0f))); };
    engine->runFrame();
    const float first = apart();
    EXPECT_GT(first, 8.0f);
    advance(5.0);
    ASSERT_TRUE(lens->activeInHierarchy()) << "the intro is still flying";
    EXPECT_LT(apart(), first - 0.5f);
}

// The intro's black bars are cut for one screen shape and fitted to the player's on the first
// frame: on every shape they reach both sides of the view, and they leave with the intro.
TEST_F(SceneFiles, TheIntroBarsSpanEveryScreenShapeAndGoWithTheIntro) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        rp::headlessDevice().setSize(w, h);
        rp::PlayerPrefs::SetInt(keys::Level, 1);
        rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
        open(sceneload::levelSceneName(1));
        engine->runFrame();
        FreeModeGameManager* m = FreeModeGameManager::instance.get();
        ASSERT_NE(m, nullptr);
        rp::GameObject* lens = engine->findObject("IntroCamera/Lens");
        ASSERT_TRUE(lens);
        auto* cam = lens->GetComponent<rp::Camera>();
        ASSERT_NE(cam, nullptr);
        const float halfH = std::tan(glm::radians(cam->fieldOfView) / 2.0f);
        const float halfW = halfH * static_cast<float>(w) / static_cast<float>(h);
        for (const char* name : {"IntroCamera/Lens/TopBar", "IntroCamera/Lens/BottomBar"}) {
            SCOPED_TRACE(name);
            rp::GameObject* bar = engine->findObject(name);
            ASSERT_TRUE(bar);
            EXPECT_TRUE(bar->activeInHierarchy()) << "the bars frame the intro under the objective too";
            const float d = bar->localPosition().z;
            const float reach = bar->localScale().x / 2.0f / d;
            EXPECT_GE(reach, halfW) << "a gap at the sides";
            EXPECT_LE(reach, halfW * 1.05f);
            // What shows of it: a band at the top or the bottom edge, a tenth of the view or so.
            const float inner = (std::abs(bar->localPosition().y) - bar->localScale().y / 2.0f) / d;
            const float outer = (std::abs(bar->localPosition().y) + bar->localScale().y / 2.0f) / d;
            EXPECT_GE(outer, halfH) << "light shows between the bar and the edge";
            EXPECT_GT((halfH - inner) / (2.0f * halfH), 0.05f);
            EXPECT_LT((halfH - inner) / (2.0f * halfH), 0.15f);
        }
        m->objectiveok();
        m->SkipIntro();
        engine->runFrame();
        EXPECT_FALSE(engine->findObject("IntroCamera/Lens/BottomBar")->activeInHierarchy());
    }
}

// The words a ride flashes up (the hit words "NICE!" and "SMASH!", which can show together,
// and the target's cue) cover neither each other, nor the HUD's bars, readouts and buttons,
// nor the road ahead of the bike as the chase camera sees it, on a wide, a 4:3 and a phone's
// 20:9 screen.
TEST_F(SceneFiles, TheRideWordsCoverNeitherEachOtherNorTheHudNorTheRoadAhead) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        rp::headlessDevice().setSize(w, h);
        rp::PlayerPrefs::SetInt(keys::Level, 4);
        rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
        open(sceneload::levelSceneName(4));
        FreeModeGameManager* m = FreeModeGameManager::instance.get();
        const CourseRoad* road = CourseRoad::find();
        ASSERT_TRUE(m && road);
        m->objectiveok();
        for (int i = 0; i < 90; ++i) engine->runFrame();  // the chase camera settles behind the bike
        auto frameOf = [&](const char* path) {
            rp::GameObject* o = engine->findObject(path);
            EXPECT_NE(o, nullptr) << path;
            return o ? rp::ui::layout(*o).rect : rp::Rect{};
        };
        auto overlap = [](const rp::Rect& a, const rp::Rect& b) {
            return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
        };
        const char* words[] = {"Canvas/Foot", "Canvas/Tri", "Canvas/TargetCue"};
        const char* hud[] = {"Canvas/Hud", "Canvas/Progress", "Canvas/Speed", "Canvas/CameraButton",
                             "Canvas/RescueButton"};
        for (size_t i = 0; i < std::size(words); ++i) {
            for (size_t j = i + 1; j < std::size(words); ++j) {
                EXPECT_FALSE(overlap(frameOf(words[i]), frameOf(words[j]))) << words[i] << " over " << words[j];
            }
            for (const char* b : hud) {
                EXPECT_FALSE(overlap(frameOf(words[i]), frameOf(b))) << words[i] << " over " << b;
            }
        }
        // The road's lane ahead, 4 to 60 m on, as the main camera shows it.
        rp::Camera* cam = rp::Camera::main();
        ASSERT_NE(cam, nullptr);
        const float s = road->distanceAlong(m->Loader->position());
        int seen = 0;
        for (float t = 4.0f; t <= 60.0f; t += 2.0f) {
            rp::Vec3 f = road->forwardAt(s + t), across(f.z, 0.0f, -f.x);
            for (float l : {-1.5f, 0.0f, 1.5f}) {
                rp::Vec3 p = cam->worldToScreenPoint(road->pointAt(s + t) + across * l, w, h);
                if (p.z <= 0.0f || p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) continue;
                ++seen;
                for (const char* a : words)
                    EXPECT_FALSE(frameOf(a).contains({p.x, p.y})) << a << " over the road " << t << " m ahead";
            }
        }
        EXPECT_GT(seen, 30) << "the road ahead is in view";
    }
}

// The course bar grows all the way along a course that doubles back on itself (hairpins,
// switchbacks), where the straight line from the start to the end would run it backwards.
TEST_F(SceneFiles, TheCourseBarGrowsAllTheWayAlongTheRoad) {
    for (int level : {7, 13, 15}) {
        SCOPED_TRACE(level);
        rp::PlayerPrefs::SetInt(keys::Level, level);
        rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
        open(sceneload::levelSceneName(level));
        FreeModeGameManager* m = FreeModeGameManager::instance.get();
        const CourseRoad* road = CourseRoad::find();
        ASSERT_TRUE(m && road);
        rp::GameObject& bike = *m->Loader;
        auto* bar = engine->findObject("Canvas/Progress")->GetComponent<rp::ProgressBar>();
        ASSERT_NE(bar, nullptr);
        const float from = road->distanceAlong(bike.position()), to = road->distanceAlong(m->FinalPoint->position());
        float last = bar->normalizedValue();
        for (float s = from; s <= to; s += 4.0f) {
            bike.setPosition(road->pointAt(s) + rp::Vec3(0.0f, 0.3f, 0.0f));
            engine->runFrame();
            ASSERT_GE(bar->normalizedValue(), last - 1e-4f) << "at " << s << " m of " << to;
            last = bar->normalizedValue();
        }
        EXPECT_GT(last, 0.97f);
    }
}

TEST_F(SceneFiles, TheHudShowsSpeedProgressPointsAsTheyScoreAndTheTargetOnce) {
    rp::PlayerPrefs::SetInt(keys::Level, 4);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
    open(sceneload::levelSceneName(4));
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    ASSERT_NE(m, nullptr);
    m->objectiveok();
    engine->runFrame();
    rp::GameObject& bike = *m->Loader;
    auto text = [&](const std::string& path) { return engine->findObject(path)->GetComponent<rp::Text>()->text; };
    bike.GetComponent<rp::BikeController>()->speed = 41.6f;
    // Halfway along the road to the end point.
    const CourseRoad* road = CourseRoad::find();
    ASSERT_NE(road, nullptr);
    const float from = road->distanceAlong(bike.position()), to = road->distanceAlong(m->FinalPoint->position());
    bike.setPosition(road->pointAt(0.5f * (from + to)) + rp::Vec3(0.0f, 0.3f, 0.0f));
    engine->runFrame();
    EXPECT_EQ(text("Canvas/Speed"), "42 km/h");
    EXPECT_NEAR(engine->findObject("Canvas/Progress")->GetComponent<rp::ProgressBar>()->normalizedValue(), 0.5f, 0.02f);

    // A box hit ahead of the bike: "+20" rises from it, on the screen above where it stands.
    rp::GameObject* box = nullptr;
    engine->forEachObject([&](rp::GameObject& o) {
        if (!box && o.CompareTag("box")) box = &o;
    });
    ASSERT_NE(box, nullptr);
    bike.setPosition(box->position() - rp::Vec3(0.0f, box->position().y, 6.0f));
    engine->runFrame();
    rp::Collision hit;
    hit.gameObject = box;
    engine->runFrame([&] { engine->dispatchCollision(bike, hit); });
    engine->runFrame();
    rp::GameObject* popup = nullptr;
    for (int k = 0; k < 4; ++k)
        if (rp::GameObject* p = engine->findObject("Canvas/Popups/Popup" + std::to_string(k)); p->activeSelf()) popup = p;
    ASSERT_NE(popup, nullptr) << "a popup is up";
    EXPECT_EQ(popup->GetComponent<rp::Text>()->text, "+20");
    rp::Vec3 onScreen = rp::Camera::main()->worldToScreenPoint(box->position(), rp::Screen::width(), rp::Screen::height());
    rp::Rect r = popup->GetComponent<rp::RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, onScreen.x, 40.0f);
    EXPECT_LT(r.center().y, onScreen.y) << "above the box";

    // The target met: the cue once, for a few seconds.
    rp::GameObject* cue = engine->findObject("Canvas/TargetCue");
    EXPECT_FALSE(cue->activeSelf());
    GetPoints::instance->score = m->scoress;
    engine->runFrame();
    EXPECT_TRUE(cue->activeSelf());
    for (int f = 0; f < 4 * 60; ++f) engine->runFrame();
    EXPECT_FALSE(cue->activeSelf());
    GetPoints::instance->score = m->scoress + 10;
    engine->runFrame();
    EXPECT_FALSE(cue->activeSelf()) << "once a ride";
}

// A player's ride on the keys: the same presses at the same times. The presses land on frame
// boundaries, so at 30 frames a second each may come up to a frame late; the ride must not
// otherwise depend on the frame rate.
TEST(RideAtAnyFrameRate, TheSameKeysEndTheRideInTheSamePlace) {
    struct Press {
        float at;  // seconds after the start
        const char* key;
        bool down;
    };
    const Press presses[] = {{0.0f, "Up", true},     {2.5f, "Left", true},  {2.7f, "Left", false}, {3.7f, "Right", true},
                             {4.0f, "Right", false}, {5.5f, "D", true},     {6.3f, "D", false},    {6.8f, "A", true},
                             {7.6f, "A", false},     {8.6f, "Up", false},   {8.6f, "Down", true},  {10.0f, "Down", false}};
    std::vector<rp::Vec3> ends;
    for (double frame : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0}) {
        SCOPED_TRACE(::testing::Message() << "frames of " << frame << " s");
        rp::PlayerPrefs::setStore(nullptr);
        rp::PlayerPrefs::DeleteAll();
        rp::PlayerPrefs::SetInt(keys::Level, 1);
        rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
        rp::EngineConfig cfg;
        cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
        cfg.frameTime = frame;
        rp::PhysicsModule physics;
        rp::Engine engine(cfg);
        engine.addModule(&physics);
        ASSERT_TRUE(engine.openScene(sceneload::levelSceneName(1)));
        engine.runFrame();
        FreeModeGameManager* m = FreeModeGameManager::instance.get();
        ASSERT_NE(m, nullptr);
        m->objectiveok();
        m->SkipIntro();
        double t = 0.0;
        size_t next = 0;
        while (t < 10.5) {
            engine.runFrame([&] {
                for (; next < std::size(presses) && presses[next].at <= t + 1e-6; ++next)
                    rp::Input::setKey(presses[next].key, presses[next].down);
            });
            rp::Input::beginFrame();
            t += frame;
        }
        ends.push_back(m->Loader->position());
        engine.removeModule(&physics);
    }
    for (size_t i = 1; i < ends.size(); ++i) {
        rp::Vec3 d = ends[i] - ends[0];
        EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 1.0f) << "metres apart";
    }
    EXPECT_GT(ends[0].z, 40.0f) << "and it was a ride";
}

}  // namespace
