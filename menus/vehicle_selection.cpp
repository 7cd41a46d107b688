/*
 * Drives the bike showroom around one index, activeObjectIdx, which picks the model on show, the
 * price text, the unlock key and the bike number stored on leaving. Browsing changes the index,
 * and Update rebuilds the bank text, arrows and lock from it and the stored preferences every
 * frame, so a purchase or a reward needs no refresh call. Next moves on to the levels or, for a
 * locked bike, opens the buy or the short-of-cash dialog. Screen changes run as timed sequences,
 * with `check` raised until they finish.
 */
#include "menus/vehicle_selection.h"

#include <string>

#include "core/ad_service.h"
#include "core/catalogue.h"
#include "core/counters.h"
#include "core/keys.h"
#include "menus/menu_util.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"

rp::Ref<VehicleSelection> VehicleSelection::instance;

void VehicleSelection::Reflect(rp::ClassBuilder<VehicleSelection>& c) {
    c.field("click", &VehicleSelection::click)
        .field("SettingsClick", &VehicleSelection::SettingsClick)
        .field("totalEarningTxt", &VehicleSelection::totalEarningTxt)
        .field("vehiclepricetxt", &VehicleSelection::vehiclepricetxt)
        .field("lockedImage", &VehicleSelection::lockedImage)
        .field("activeObjectIdx", &VehicleSelection::activeObjectIdx)
        .field("rightButton", &VehicleSelection::rightButton)
        .field("leftButton", &VehicleSelection::leftButton)
        .field("vehicleList", &VehicleSelection::vehicleList)
        .field("vehicles", &VehicleSelection::vehicles)
        .field("vehicleprice", &VehicleSelection::vehicleprice)
        .field("Vehicle2Price", &VehicleSelection::Vehicle2Price)
        .field("Vehicle3Price", &VehicleSelection::Vehicle3Price)
        .field("Vehicle4Price", &VehicleSelection::Vehicle4Price)
        .field("Vehicle5Price", &VehicleSelection::Vehicle5Price)
        .field("Vehicle6Price", &VehicleSelection::Vehicle6Price)
        .field("unlockDialog", &VehicleSelection::unlockDialog)
        .field("insuficientCash", &VehicleSelection::insuficientCash)
        .field("buyBtn", &VehicleSelection::buyBtn)
        .field("vehcicleselectionPanel", &VehicleSelection::vehcicleselectionPanel)
        .field("vehicleSelectionScript", &VehicleSelection::vehicleSelectionScript)
        .field("mainMenuPanel", &VehicleSelection::mainMenuPanel)
        .field("mainMenuScript", &VehicleSelection::mainMenuScript)
        .field("LevelSelectionPanel", &VehicleSelection::LevelSelectionPanel)
        .field("LevelSelectionScript", &VehicleSelection::LevelSelectionScript)
        .field("loading", &VehicleSelection::loading)
        .field("loadingbar", &VehicleSelection::loadingbar)
        .field("check", &VehicleSelection::check)
        .state("isLocked", &VehicleSelection::isLocked)
        .state("unlock", &VehicleSelection::unlock)
        .staticField("instance", &VehicleSelection::instance)
        .method("LeftFun", &VehicleSelection::LeftFun)
        .method("RightFun", &VehicleSelection::RightFun)
        .method("NextBtnFun", &VehicleSelection::NextBtnFun)
        .method("BackButtonFun", &VehicleSelection::BackButtonFun)
        .method("showAd", &VehicleSelection::showAd)
        .method("GiveReward", &VehicleSelection::GiveReward)
        .method("showDialogs", &VehicleSelection::showDialogs)
        .method("UnlockYesFun", &VehicleSelection::UnlockYesFun)
        .method("UnlockNoBtn", &VehicleSelection::UnlockNoBtn)
        .method("CashOKBtnFun", &VehicleSelection::CashOKBtnFun)
        .method("unlockFunction", &VehicleSelection::unlockFunction)
        .method("setLocks", &VehicleSelection::setLocks)
        .method("playClickSound", &VehicleSelection::playClickSound)
        .method("SettingsClickSound", &VehicleSelection::SettingsClickSound);
}
RP_COMPONENT(VehicleSelection)

namespace {
// Keys count from one while indexes count from zero: index 0 gives the prefix followed by 1, index
// 5 the prefix followed by 6.
std::string unlockKey(int idx) { return std::string(keys::VehicleUnlockPrefix) + std::to_string(idx + 1); }
int bank() { return rp::PlayerPrefs::GetInt(keys::TotalEarning); }
// Indexes of the catalogue's bikes, the ones with unlock keys.
bool isCatalogueBike(int idx) { return idx >= 0 && idx < catalogue::bikeCount(); }
}  // namespace

// Gives null for an index outside the list, so callers can pass the same index to lists of
// different lengths. The negative test must come before the cast, which would turn -1 into a huge
// number.
rp::GameObject* VehicleSelection::listEntry(const std::vector<rp::Ref<rp::GameObject>>& list, int idx) const {
    if (idx < 0 || static_cast<size_t>(idx) >= list.size()) return nullptr;
    return list[static_cast<size_t>(idx)].get();
}

int VehicleSelection::chargedPrice(int idx) const {
    switch (idx) {
        // The cases are indexes and the fields count from one, so index 1 is charged
        // Vehicle2Price.
        case 1: return Vehicle2Price;
        case 2: return Vehicle3Price;
        case 3: return Vehicle4Price;
        case 4: return Vehicle5Price;
        case 5: return Vehicle6Price;
        default: {
            // A bike past the sixth has no price field of the scene: it costs what the
            // catalogue lists.
            auto content = catalogue::get();
            // The lookup takes a bike number counted from one: index 6 asks for bike 7. Index 0, a
            // negative index and a bike the catalogue does not know all cost 0.
            const catalogue::Bike* b = catalogue::bike(*content, idx + 1);
            return idx > 0 && b ? b->price : 0;
        }
    }
}

void VehicleSelection::Awake() {
    // May stay unset; UnlockNoBtn tests it before starting the closing animation.
    if (unlockDialog) unlock = unlockDialog->GetComponent<rp::Animator>();
    // A showroom that wakes later takes this place over.
    instance = this;
    if (AdService* ads = AdService::Instance()) ads->RequestChartboost();
}

void VehicleSelection::OnEnable() {
    // NextBtnFun hides the model on its way out, so it has to be shown again when the player
    // returns.
    if (auto* v = listEntry(vehicleList, activeObjectIdx)) v->SetActive(true);
    isLocked = false;
    // Written on every enable, so setLocks finds the free first bike owned even on a first run.
    rp::PlayerPrefs::SetInt(unlockKey(0), 1);
    rp::PlayerPrefs::SetInt(keys::Texture, activeObjectIdx);
}

void VehicleSelection::Update() {
    // The back key shuts an open dialog first, as its own button would; then it goes back.
    if (rp::Input::GetKeyDown("Escape") && !check) {
        // The cash dialog is tested first, so with both dialogs open one press closes that one
        // alone.
        if (insuficientCash && insuficientCash->activeSelf())
            CashOKBtnFun();
        else if (unlockDialog && unlockDialog->activeSelf())
            UnlockNoBtn();
        else
            BackButtonFun();
    }
    if (totalEarningTxt) totalEarningTxt->text = std::to_string(bank()) + "$";
    // The last argument is the highest index, not the count: six bikes give the range 0 to 5.
    setLeftRightButtons(activeObjectIdx, 0, static_cast<int>(vehicleList.size()) - 1);
    // Read again every frame, so the lock disappears on the first update after unlockFunction has
    // stored the key.
    setLocks();
    if (check && loadingbar) loadingbar->setValue(loadingbar->value() + 1.0f);
}

// Shows both arrows inside the range and drops the one that points past an end. With a range of 0
// to 5, index 0 keeps just the right arrow, index 5 just the left, and index 3 both.
void VehicleSelection::setLeftRightButtons(int number, int min, int max) {
    if (number != min && number != max) {
        menus::setActive(leftButton, true);
        menus::setActive(rightButton, true);
    }
    if (number == min) {
        menus::setActive(leftButton, false);
        menus::setActive(rightButton, true);
    }
    if (number == max) {
        menus::setActive(rightButton, false);
        menus::setActive(leftButton, true);
    }
}

// Clears the lock first and sets it again only for a catalogue bike whose key reads 0. The
// isLocked left here decides what NextBtnFun does, so the two must agree on the current index.
void VehicleSelection::setLocks() {
    menus::setActive(buyBtn, false);
    menus::setActive(lockedImage, false);
    isLocked = false;
    // Only the catalogue's bikes have unlock keys; anything past them is never locked.
    if (isCatalogueBike(activeObjectIdx) && rp::PlayerPrefs::GetInt(unlockKey(activeObjectIdx)) == 0) {
        menus::setActive(buyBtn, true);
        menus::setActive(lockedImage, true);
        isLocked = true;
    }
}

void VehicleSelection::playClickSound() { menus::playOneShot(go(), click); }
void VehicleSelection::SettingsClickSound() { menus::playOneShot(go(), SettingsClick); }

void VehicleSelection::RightFun() {
    rp::log::line(std::to_string(activeObjectIdx));
    SettingsClickSound();
    // Compared before the step: an index set by hand at the end of the int range wraps to
    // the first bike instead of overflowing.
    const int count = static_cast<int>(vehicleList.size());
    // With six bikes, 4 steps to 5 and 5 wraps to 0.
    int next = activeObjectIdx >= 0 && activeObjectIdx < count - 1 ? activeObjectIdx + 1 : 0;
    browse(next);
}

void VehicleSelection::LeftFun() {
    SettingsClickSound();
    const int count = static_cast<int>(vehicleList.size());
    // With six bikes, 3 steps to 2 and 0 wraps to 5; an index beyond the count also lands on 5. An
    // empty list gives -1, which browse and listEntry accept as no bike.
    int next = activeObjectIdx > 0 && activeObjectIdx <= count ? activeObjectIdx - 1 : count - 1;
    browse(next);
}

void VehicleSelection::browse(int newIdx) {
    activeObjectIdx = newIdx;
    // Hides the whole list rather than the previous entry alone, so an index changed from outside
    // cannot leave two bikes on show. `vehicles` is matched by position and may be the shorter
    // list.
    for (size_t i = 0; i < vehicleList.size(); ++i) {
        menus::setActive(vehicleList[i], false);
        if (i < vehicles.size()) menus::setActive(vehicles[i], false);
    }
    if (auto* v = listEntry(vehicleList, activeObjectIdx)) {
        // The turntable spins the first child; each bike is shown facing the camera again.
        if (auto* turned = v->child(0)) turned->setLocalEulerAngles(rp::Vec3(0.0f));
        v->SetActive(true);
    }
    if (auto* v = listEntry(vehicles, activeObjectIdx)) v->SetActive(true);
    // The label reads vehicleprice, while a purchase takes the amount from chargedPrice, so a
    // price change has to be made in both places.
    if (vehiclepricetxt && activeObjectIdx >= 0 && static_cast<size_t>(activeObjectIdx) < vehicleprice.size())
        vehiclepricetxt->text = std::to_string(vehicleprice[static_cast<size_t>(activeObjectIdx)]) + "$";
}

void VehicleSelection::NextBtnFun() {
    // Comes before the lock test, so pressing Next on a locked bike asks for the ad as well.
    if (AdService* ads = AdService::Instance()) ads->ShowChartBoost();
    playClickSound();
    // A locked bike ends here: no loading screen starts and nothing is stored about the choice.
    if (isLocked) {
        showDialogs();
        return;
    }
    if (auto* v = listEntry(vehicleList, activeObjectIdx)) v->SetActive(false);
    menus::setActive(loading, true);
    // Stays up until waitforNext11 is done. It makes Update fill the bar and ignore the back key,
    // which would otherwise start a second change of screen on top of this one.
    check = true;
    StartCoroutine(waitforNext11());
}

rp::Sequence VehicleSelection::waitforNext11() {
    co_await rp::WaitForSeconds{1.0f};
    menus::setActive(loading, false);
    // The two values name the same bike and are committed together: index 2 stores Vehicle 3,
    // counted from one, and Texture 2, counted from zero.
    rp::PrefStore::Batch chosen;
    chosen.SetInt(keys::Vehicle, counters::addSaturated(activeObjectIdx, 1));
    chosen.SetInt(keys::Texture, activeObjectIdx);
    rp::PlayerPrefs::Commit(chosen);
    if (loadingbar) loadingbar->setValue(0.0f);
    check = false;
    // Hiding our own object ends this sequence after this step; the rest still runs.
    menus::setActive(vehicleSelectionScript, false);
    menus::setActive(LevelSelectionScript, true);
    menus::setActive(vehcicleselectionPanel, false);
    menus::setActive(LevelSelectionPanel, true);
}

void VehicleSelection::BackButtonFun() {
    playClickSound();
    // As in NextBtnFun, this fills the bar and keeps a second back press from starting the
    // sequence again.
    check = true;
    menus::setActive(loading, true);
    StartCoroutine(waitforback());
}

rp::Sequence VehicleSelection::waitforback() {
    co_await rp::WaitForSeconds{2.0f};
    menus::setActive(vehcicleselectionPanel, false);
    // Enabling the menu's object runs MainMenu's OnEnable, which counts one more arrival for the
    // rate prompt.
    menus::setActive(mainMenuScript, true);
    menus::setActive(vehicleSelectionScript, false);
    // The level selection is switched off too, so that of the three screens the main menu alone is
    // left on.
    menus::setActive(LevelSelectionScript, false);
    menus::setActive(mainMenuPanel, true);
    menus::setActive(loading, false);
    check = false;
    if (loadingbar) loadingbar->setValue(0.0f);
}

void VehicleSelection::showDialogs() {
    int b = bank();
    int k = activeObjectIdx;
    if (!isCatalogueBike(k)) return;
    // With a price of 500 on both, a bank of 500 gets the offer for index 1 but the cash dialog
    // for index 2; a bank of 501 gets the offer for either.
    bool offer = false;
    // Vehicle 2 is offered at a bank equal to its price; the others need strictly more.
    if (k == 1)
        offer = b >= Vehicle2Price;
    else if (k >= 2)
        offer = b > chargedPrice(k);
    if (offer && rp::PlayerPrefs::GetInt(unlockKey(k)) == 0) {
        // The question names what the bike costs: the player agrees to a sum, not to a guess.
        if (rp::GameObject* line = unlockDialog ? unlockDialog->findChild("Box/Line1") : nullptr)
            if (auto* text = line->GetComponent<rp::Text>())
                text->text = "Spend " + std::to_string(chargedPrice(k)) + "$ on this bike?";
        menus::setActive(unlockDialog, true);
    } else
        menus::setActive(insuficientCash, true);
}

// Closes the dialog at once, without the animation UnlockNoBtn plays, and does so even if
// unlockFunction refused the purchase.
void VehicleSelection::UnlockYesFun() {
    playClickSound();
    unlockFunction();
    menus::setActive(unlockDialog, false);
}

void VehicleSelection::unlockFunction() {
    int k = activeObjectIdx;
    // The first bike is free, and bikes past the catalogue have no unlock key to write.
    if (k < 1 || !isCatalogueBike(k)) return;
    int price = chargedPrice(k);
    int b = bank();
    // Tested again because this method can be called without showDialogs. A bank equal to the
    // price is enough here and ends at 0.
    if (b < price) return;
    // The money and the bike change together: a crash between two writes must not take
    // the money without giving the bike.
    rp::PrefStore::Batch batch;
    // A bank of 700 and a price of 500 leave 200.
    batch.SetInt(keys::TotalEarning, b - price);
    batch.SetInt(unlockKey(k), 1);
    rp::PlayerPrefs::Commit(batch);
}

// The dialog has to stay active while its closing animation plays, so hiding it is left to
// unlockfunc a second later.
void VehicleSelection::UnlockNoBtn() {
    playClickSound();
    if (unlock) unlock->SetBool("exit", true);
    StartCoroutine(unlockfunc());
}

rp::Sequence VehicleSelection::unlockfunc() {
    co_await rp::WaitForSeconds{1.0f};
    menus::setActive(unlockDialog, false);
}

void VehicleSelection::CashOKBtnFun() {
    playClickSound();
    menus::setActive(insuficientCash, false);
}

// Asks for the video and leaves the bank alone; the money comes with a separate call to
// GiveReward.
void VehicleSelection::showAd() {
    playClickSound();
    if (AdService* ads = AdService::Instance()) ads->ShowRewardedAd();
}

// Each call adds 100, and Update shows the new sum the next time it runs.
void VehicleSelection::GiveReward() {
    rp::PlayerPrefs::SetInt(keys::TotalEarning, counters::addSaturated(bank(), 100));
}
