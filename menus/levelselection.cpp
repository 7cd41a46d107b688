/*
 * Runs the level selection screen. Enabling it reads the unlocked count from the preferences and
 * dresses the buttons with overlays, focus and best results. A chosen level goes through
 * nextButtonFunction, which compares levelNum with unlockLevelNum and either raises the lock
 * notice or shows the loading screen and starts the load. Going back takes a separate timed path,
 * and check is true for as long as that lasts.
 */
#include "menus/levelselection.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/ad_service.h"
#include "core/bests.h"
#include "core/counters.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "menus/menu_util.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"

void Levelselection::Reflect(rp::ClassBuilder<Levelselection>& c) {
    c.field("click", &Levelselection::click)
        .field("levelButton", &Levelselection::levelButton)
        .field("loading", &Levelselection::loading)
        .field("loadingbar", &Levelselection::loadingbar)
        .field("levelNum", &Levelselection::levelNum)
        .field("lockDialog", &Levelselection::lockDialog)
        .field("levelSelectionPanel", &Levelselection::levelSelectionPanel)
        .field("levelSelectionScript", &Levelselection::levelSelectionScript)
        .field("VSPanel", &Levelselection::VSPanel)
        .field("VSSScript", &Levelselection::VSSScript)
        .field("check", &Levelselection::check)
        .state("unlockLevelNum", &Levelselection::unlockLevelNum)
        .state("animlock", &Levelselection::animlock)
        .method("LoadLevel", &Levelselection::LoadLevel)
        .method("selectlevel", &Levelselection::selectlevel)
        .method("nextButtonFunction", &Levelselection::nextButtonFunction)
        .method("OkButtonClick", &Levelselection::OkButtonClick)
        .method("BackButton", &Levelselection::BackButton)
        .method("unlocklevelbutton", &Levelselection::unlocklevelbutton)
        .method("unlockLevels", &Levelselection::unlockLevels)
        .method("playClickSound", &Levelselection::playClickSound);
}
RP_COMPONENT(Levelselection)

namespace {
// The whole text must be a decimal integer within int's range.
bool parseLevel(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // The end pointer must reach the end of the text, so "12" passes while "12a" and "12 " fail,
    // as does a number too large for int. A minus sign is accepted, so the caller may get a
    // negative level.
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && !s.empty();
}
}  // namespace

void Levelselection::Awake() {
    if (lockDialog) animlock = lockDialog->GetComponent<rp::Animator>();
}

void Levelselection::OnEnable() {
    // A count of 0 is raised to 1 so that the first level is open. Both keys go in one batch, to
    // be committed together.
    if (rp::PlayerPrefs::GetInt(keys::UnlockedLevel) == 0) {
        rp::PrefStore::Batch first;
        first.SetInt(keys::UnlockedLevel, 1);
        first.SetString(keys::FirstUnlock, "1 0");
        rp::PlayerPrefs::Commit(first);
    }
    int n = rp::PlayerPrefs::GetInt(keys::UnlockedLevel);
    // Reset on each enabling, so selectlevel or nextButtonFunction acts on level 1 until LoadLevel
    // sets another.
    levelNum = 1;
    unlockLevelNum = n;
    unlockLevels(n);
    showBests();
}

void Levelselection::showBests() {
    // The medals' own colours, the disc beside the name.
    static const rp::Vec4 kColour[] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.80f, 0.50f, 0.25f, 1.0f},
                                       {0.80f, 0.84f, 0.90f, 1.0f}, {1.0f, 0.78f, 0.15f, 1.0f}};
    for (size_t i = 0; i < levelButton.size(); ++i) {
        rp::Button* b = levelButton[i].get();
        rp::GameObject* strip = b ? b->go().findChild("Best") : nullptr;
        // The strip is optional: a button without a child named "Best" is passed over, and so is a
        // missing medal or time inside it.
        if (!strip) continue;
        // Results are kept by level number, from 1, so button 0 asks for level 1.
        const bests::Stored best = bests::stored(static_cast<int>(i) + 1);
        strip->SetActive(best.finished);
        if (!best.finished) continue;
        // The medal indexes kColour directly, so it has to stay within 0 to 3.
        if (rp::GameObject* disc = strip->findChild("Medal"))
            if (auto* image = disc->GetComponent<rp::Image>()) image->color = kColour[best.medal];
        if (rp::GameObject* time = strip->findChild("Time"))
            if (auto* label = time->GetComponent<rp::Text>())
                label->text = fmt::format("{} {} s", bests::medalName(best.medal), best.bestTime);
    }
}

void Levelselection::Update() {
    // The back key: shut the lock notice if it is up, otherwise back to the showroom; nothing
    // while the loading screen is up, on its way back or to a chosen level (an interstitial
    // asked for then would cover the level that opens).
    const bool loadingShown = loading && loading->activeSelf();
    if (rp::Input::GetKeyDown("Escape") && !check && !loadingShown) {
        if (lockDialog && lockDialog->activeSelf())
            OkButtonClick();
        else
            BackButton();
    }
    // While the way back is running the bar moves one unit a frame, as a sign of life and not a
    // measure of progress. WaitforBack sets it to zero again.
    if (check && loadingbar) loadingbar->setValue(loadingbar->value() + 1.0f);
}

// With 3 unlocked of 10, the overlays of buttons 0 to 2 are hidden and button 2 gets the opening
// focus. With 14 unlocked of 10, all overlays go and the last button gets it. The overlay is taken
// to be the button's first child, so the order of children in the scene matters.
void Levelselection::unlockLevels(int num) {
    // Overlays past the unlocked count keep what the scene gave them: shown, for locked levels.
    for (int i = 0; i < num && static_cast<size_t>(i) < levelButton.size(); ++i) {
        rp::Button* b = levelButton[static_cast<size_t>(i)].get();
        if (!b) continue;
        if (auto* overlay = b->go().child(0)) overlay->SetActive(false);
    }
    // The keys' focus starts on the newest level open to play: the one a player comes for.
    for (size_t i = 0; i < levelButton.size(); ++i)
        if (rp::Button* b = levelButton[i].get())
            b->focusOpening = static_cast<int>(i) + 1 == std::min(num, static_cast<int>(levelButton.size())) ? 1 : 0;
}

void Levelselection::playClickSound() { menus::playOneShot(go(), click); }

// Text that is not a number returns before levelNum or the stored level changes, so the earlier
// choice stands.
void Levelselection::LoadLevel(std::string levelName) {
    playClickSound();
    int n = 0;
    if (!parseLevel(levelName, n)) {
        rp::log::line("LoadLevel: '" + levelName + "' is not a level number");
        return;
    }
    levelNum = n;
    rp::log::line(std::to_string(levelNum));
    rp::PlayerPrefs::SetInt(keys::Level, levelNum);
    menus::setActive(lockDialog, levelNum > unlockLevelNum);
    // The button's click sounds twice in this frame: once above, once in nextButtonFunction.
    nextButtonFunction();
}

// Does the same as LoadLevel for the level already in levelNum, without parsing.
void Levelselection::selectlevel() {
    rp::PlayerPrefs::SetInt(keys::Level, levelNum);
    if (levelNum > unlockLevelNum) {
        rp::log::line(std::to_string(levelNum));
        menus::setActive(lockDialog, true);
    } else {
        menus::setActive(lockDialog, false);
    }
    nextButtonFunction();
}

void Levelselection::nextButtonFunction() {
    playClickSound();
    // The gate for both ways of choosing. The comparison lets the newest level through: with 3
    // unlocked, level 3 loads and level 4 raises the notice.
    if (levelNum > unlockLevelNum) {
        menus::setActive(lockDialog, true);
        return;
    }
    // Shown before the load starts, because Update ignores the back key while this object is
    // active.
    menus::setActive(loading, true);
    StartCoroutine(Wait());
}

// Not a coroutine itself: it hands on the loader's sequence, so the scene name is worked out at
// the call and a later change to levelNum does not alter it.
rp::Sequence Levelselection::Wait() {
    return sceneload::LoadWithBar(sceneload::levelSceneName(levelNum), loadingbar, loading);
}

void Levelselection::OkButtonClick() {
    playClickSound();
    // The dialog stays active for now, since an Animator on a hidden object would not play its
    // exit. unlockfunc hides it a second later.
    if (animlock) animlock->SetBool("exit", true);
    StartCoroutine(unlockfunc());
}

rp::Sequence Levelselection::unlockfunc() {
    co_await rp::WaitForSeconds{1.0f};
    menus::setActive(lockDialog, false);
}

void Levelselection::BackButton() {
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    playClickSound();
    // Set before the wait so that a second press of the back key does not start another return.
    check = true;
    menus::setActive(loading, true);
    StartCoroutine(WaitforBack());
}

rp::Sequence Levelselection::WaitforBack() {
    // The loading screen covers this second, and the panels are exchanged behind it before it is
    // taken away.
    co_await rp::WaitForSeconds{1.0f};
    // Hiding our own object ends this sequence after this step; the rest still runs.
    menus::setActive(levelSelectionScript, false);
    menus::setActive(levelSelectionPanel, false);
    menus::setActive(VSPanel, true);
    menus::setActive(VSSScript, true);
    // Cleared with the bar so that the next visit answers the back key and starts from an empty
    // bar.
    check = false;
    if (loadingbar) loadingbar->setValue(0.0f);
    menus::setActive(loading, false);
}

void Levelselection::unlocklevelbutton() {
    playClickSound();
    rp::PrefStore::Batch unlock;
    unlock.SetInt(keys::UnlockedLevel, counters::addSaturated(rp::PlayerPrefs::GetInt(keys::UnlockedLevel), 1));
    unlock.SetInt(keys::UnlockLevelAdd, 1);
    rp::PlayerPrefs::Commit(unlock);
    // Read back from the store, so the buttons follow what was saved. Going from 3 to 4 uncovers
    // button 3 and moves the opening focus there.
    unlockLevelNum = rp::PlayerPrefs::GetInt(keys::UnlockedLevel);
    unlockLevels(unlockLevelNum);
}
