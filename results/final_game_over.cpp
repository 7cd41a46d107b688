#include "results/final_game_over.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/ad_service.h"
#include "core/bests.h"
#include "core/catalogue.h"
#include "core/counters.h"
#include "core/game_settings.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "core/scene_refs.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"

void FinalGameOver::Reflect(rp::ClassBuilder<FinalGameOver>& c) {
    c.field("crash", &FinalGameOver::crash)
        .field("timeUp", &FinalGameOver::timeUp)
        .field("levelComplete", &FinalGameOver::levelComplete)
        .field("dialog", &FinalGameOver::dialog)
        .field("nextbtn", &FinalGameOver::nextbtn)
        .field("timeTxt", &FinalGameOver::timeTxt)
        .field("earningTxt", &FinalGameOver::earningTxt)
        .field("bestTxt", &FinalGameOver::bestTxt)
        .field("medalTxt", &FinalGameOver::medalTxt)
        .field("loading", &FinalGameOver::loading)
        .field("loadingbar", &FinalGameOver::loadingbar)
        .field("levelCompleteClip", &FinalGameOver::levelCompleteClip)
        .field("CrashClip", &FinalGameOver::CrashClip)
        .method("Restart", &FinalGameOver::Restart)
        .method("Next", &FinalGameOver::Next)
        .method("mainMenu", &FinalGameOver::mainMenu)
        .method("rateusnow", &FinalGameOver::rateusnow)
        .method("rateuslater", &FinalGameOver::rateuslater);
}
RP_COMPONENT(FinalGameOver)

namespace {
using counters::addSaturated;
using scene_refs::setActive;
using scene_refs::setText;
// The scene of a stored level number. A number that names no level scene (a hand-edited
// store, an old save) would leave the player on this screen behind a load that fails:
// say so and fall back to the first level.
std::string levelScene(int level) {
    if (const int count = catalogue::levelCount(); level < 1 || level > count) {
        rp::log::line(fmt::format("Level {} is not one of the levels 1 to {}; loading Level1", level, count));
        level = 1;
    }
    return sceneload::levelSceneName(level);
}
}  // namespace

void FinalGameOver::Awake() {
    if (rp::PlayerPrefs::GetInt(keys::Level) == catalogue::levelCount()) setActive(nextbtn, false);
}

void FinalGameOver::Start() {
    const int earning = rp::PlayerPrefs::GetInt(keys::Earning);
    const std::string result = rp::PlayerPrefs::GetString(keys::GameOver);
    const int level = rp::PlayerPrefs::GetInt(keys::Level);
    // The bank, the unlock and the rate prompt's mark go to the store in one commit: a kill
    // between two writes would leave the money banked and the next level still locked.
    rp::PrefStore::Batch banking;
    // A skip leaves the previous attempt's "Earning" in place, shown again below; banking it
    // again would pay for every skip.
    if (result != outcome::LevelSkipped)
        banking.SetInt(keys::TotalEarning, addSaturated(rp::PlayerPrefs::GetInt(keys::TotalEarning), earning));
    const bool complete = result == outcome::LevelComplete;
    const bool askRating = complete && level % 3 == 0 && rp::PlayerPrefs::GetInt(keys::RateUs) == 0;
    if (complete) {
        const int unlocked = rp::PlayerPrefs::GetInt(keys::UnlockedLevel);
        if (unlocked == level) banking.SetInt(keys::UnlockedLevel, addSaturated(unlocked, 1));
        if (askRating) banking.SetInt(keys::RateusShown, 1);
    }
    // Only a level scene's own finish counts for the bests: the checkpoint levels of
    // "Game Play" store a completion without a reason, on courses of their own.
    const bool finish = complete && rp::PlayerPrefs::GetString(keys::EndReason) == reason::Complete &&
                        level >= 1 && level <= catalogue::levelCount();
    bests::Outcome best;
    if (finish) {
        best = bests::addFinish(banking, {level, rp::PlayerPrefs::GetInt(keys::Vehicle),
                                          rp::PlayerPrefs::GetInt(keys::Time), rp::PlayerPrefs::GetInt(keys::Score)});
        // The ride's recording becomes the level's ghost with its best time, in the same
        // commit: a kill never leaves a ghost of one ride beside the best of another.
        const std::string ride = rp::PlayerPrefs::GetString(keys::GhostRide);
        if (best.newBestTime && !ride.empty()) banking.SetString(bests::ghostKey(level), ride);
        // Emptied rather than deleted (the game deletes no key); kept, it would double the store.
        if (!ride.empty()) banking.SetString(keys::GhostRide, "");
    }
    rp::PlayerPrefs::Commit(banking);

    setActive(bestTxt, finish);
    setActive(medalTxt, finish);
    if (finish) {
        setText(bestTxt, fmt::format("{}: {} s left", best.newBestTime ? "New best" : "Best", best.bestTime));
        setText(medalTxt, fmt::format("{} medal!", bests::medalName(best.medal)));
    }

    setText(timeTxt, fmt::format(" {} Sec", rp::PlayerPrefs::GetInt(keys::Time)));
    setText(earningTxt, fmt::format(" $ {}", earning));
    if (result == outcome::TimeUp) {
        playCrashSound();
        setActive(timeUp, true);
    }
    if (result == outcome::Crash) {
        playCrashSound();
        setActive(crash, true);
    }
    if (complete) {
        playCompleteSound();
        if (askRating) setActive(dialog, true);
        setActive(levelComplete, true);
    }
}

void FinalGameOver::LateUpdate() { centreButtonRow(); }

void FinalGameOver::centreButtonRow() {
    rp::GameObject* next = nextbtn.get();
    if (!next || !next->parent()) return;
    auto* nextRt = next->GetComponent<rp::RectTransform>();
    if (!nextRt) return;
    if (row_.empty()) {
        // The buttons standing level with NEXT, left to right, as the scene laid them out.
        rp::GameObject* parent = next->parent();
        for (size_t i = 0; i < parent->childCount(); ++i) {
            rp::GameObject* c = parent->child(i);
            auto* rt = c ? c->GetComponent<rp::RectTransform>() : nullptr;
            if (rt && c->GetComponent<rp::Button>() && rt->anchorMin.y == nextRt->anchorMin.y &&
                rt->anchorMin.x == rt->anchorMax.x)
                row_.emplace_back(rt, rt->anchorMin.x);
        }
        std::sort(row_.begin(), row_.end(), [](auto& a, auto& b) { return a.second < b.second; });
        if (row_.size() > 1) rowStep_ = (row_.back().second - row_.front().second) / static_cast<float>(row_.size() - 1);
    }
    std::vector<rp::RectTransform*> shown;
    for (auto& [rt, x] : row_)
        if (rt->go().activeSelf()) shown.push_back(rt);
    float centre = row_.empty() ? 0.5f : (row_.front().second + row_.back().second) * 0.5f;
    for (size_t i = 0; i < shown.size(); ++i) {
        float x = centre + (static_cast<float>(i) - static_cast<float>(shown.size() - 1) * 0.5f) * rowStep_;
        shown[i]->anchorMin.x = shown[i]->anchorMax.x = x;
    }
}

void FinalGameOver::Restart() {
    // Without an ad service the load simply goes on with no ad.
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    setActive(loading, true);
    StartCoroutine(Wait());
}

void FinalGameOver::mainMenu() {
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    setActive(loading, true);
    StartCoroutine(Wait1());
}

void FinalGameOver::Next() {
    int level = rp::PlayerPrefs::GetInt(keys::Level);
    if (level > catalogue::levelCount() - 1) return;
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    setActive(loading, true);
    rp::PlayerPrefs::SetInt(keys::Level, level + 1);
    StartCoroutine(Wait2());
}

void FinalGameOver::rateusnow() {
    rp::Application::OpenURL(game_settings::storeUrl());
    // Any value but 0 stops Start from asking again. rateuslater stores nothing, so a later
    // multiple of three brings the dialog back.
    rp::PlayerPrefs::SetInt(keys::RateUs, 1);
    setActive(dialog, false);
}

void FinalGameOver::rateuslater() { setActive(dialog, false); }

// The sequences' first step runs inside StartCoroutine, so logging here comes first as well.
rp::Sequence FinalGameOver::Wait() {
    int level = rp::PlayerPrefs::GetInt(keys::Level);
    rp::log::line(std::to_string(level));
    return sceneload::LoadWithBar(levelScene(level), loadingbar, loading);
}

rp::Sequence FinalGameOver::Wait1() { return sceneload::LoadWithBar(scenes::MainMenu, loadingbar, loading); }

rp::Sequence FinalGameOver::Wait2() {
    return sceneload::LoadWithBar(levelScene(rp::PlayerPrefs::GetInt(keys::Level)), loadingbar, loading);
}

void FinalGameOver::playCompleteSound() {
    // An object with no AudioSource stays silent.
    if (auto* source = go().GetComponent<rp::AudioSource>()) source->PlayOneShot(levelCompleteClip);
}

void FinalGameOver::playCrashSound() {
    if (auto* source = go().GetComponent<rp::AudioSource>()) source->PlayOneShot(CrashClip);
}
