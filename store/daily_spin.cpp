/*
 * Keeps the day count and waiting time of the free daily spin in stored settings, and runs the
 * wheel screen that spends free, stored and bought spins. DailySpinManager loads the day and its
 * claim, then compares the stored moment with the present one to set isSpinAvailable.
 * DailySpinUIController reads that flag to enable its play button and, on a spin, picks the
 * segment, commits cost and reward together and only then starts the wheel. The wheel's callback
 * just frees the buttons and shows the popup.
 */
#include "store/daily_spin.h"

#include <algorithm>

#include "core/player_profile.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"

using Corventa::Generic::InventoryType;
using eng::StoredSettings;

// ---- DailySpinManager ----

void DailySpinManager::Awake() {
    initialize();
    checkForDay();
}

// Must run before checkForDay, which builds on the day and claim read here. A missing or
// non-positive stored day counts as day 1, and the spin stays unavailable until the clock has been
// checked.
void DailySpinManager::initialize() {
    currentDay = std::max(1, StoredSettings::GetInt(kDayKey, 1));
    isClaimed = StoredSettings::GetInt(ClaimedKey(currentDay), 0) != 0;
    isSpinAvailable = false;
}

void DailySpinManager::checkForDay() {
    wallclock::Ticks now = wallclock::UtcNow();
    currentDate = now;
    if (StoredSettings::GetInt(kStartedKey, 0) == 0) {
        // The moment and the started flag are committed together, so a later run does not find the
        // flag without its moment.
        StoredSettings::Transaction tx;
        StoredSettings::SetString(kTimeKey, wallclock::ToStoredText(now));
        StoredSettings::SetInt(kStartedKey, 1);
        tx.Commit();
        difference = 0;
        isSpinAvailable = !isClaimed;
        return;
    }
    // Starts as now, so a stored text that cannot be parsed gives a difference of zero and the
    // wait begins again.
    wallclock::Ticks stored = now;
    std::string text = StoredSettings::GetString(kTimeKey, "");
    if (auto t = wallclock::FromStoredText(text)) {
        stored = *t;
    } else {
        eng::Log::Errorf("DailySpinManager: stored \"%s\" is not a moment (\"%s\"); taken as now and rewritten",
                         kTimeKey, text.substr(0, 60).c_str());
        StoredSettings::SetString(kTimeKey, wallclock::ToStoredText(now));
    }
    if (stored > now) {
        eng::Log::Warningf("DailySpinManager: the clock was set back (stored moment %.1f h ahead); now is stored",
                           double(stored - now) / double(wallclock::kTicksPerHour));
        // A stored moment 5 hours ahead would give a difference of minus 5 hours and so a wait of
        // 29; taking now instead makes it 24.
        stored = now;
        StoredSettings::SetString(kTimeKey, wallclock::ToStoredText(now));
    }
    difference = now - stored;
    bool wholeDay = difference >= wallclock::kTicksPerDay;
    if (isClaimed) {
        if (wholeDay) UpdateNextDay();
        isSpinAvailable = false;
        return;
    }
    // Day 1 has no claim to wait for; a later day waits a whole day after the last claim.
    isSpinAvailable = currentDay == 1 || wholeDay;
}

// Closes the current day and opens the next: on day 3 it sets DailyLoginDay3isClaimed to 1, stores
// DailyLoginDay as 4 and restarts the wait from now. The writes share one transaction, so the day
// does not advance without its claim and moment.
void DailySpinManager::UpdateNextDay() {
    StoredSettings::Transaction tx;
    StoredSettings::SetInt(ClaimedKey(currentDay), 1);
    isClaimed = true;
    isSpinAvailable = false;
    currentDay = std::max(1, StoredSettings::GetInt(kDayKey, 1)) + 1;
    StoredSettings::SetInt(kDayKey, currentDay);
    StoredSettings::SetString(kTimeKey, wallclock::ToStoredText(wallclock::UtcNow()));
    tx.Commit();
    isClaimed = false;  // the new day is not claimed yet; it waits a whole day
}

// Marks the day as claimed but leaves the day number and the stored moment alone; checkForDay
// moves on to the next day later.
void DailySpinManager::consumeTodaysBonus() {
    StoredSettings::SetInt(ClaimedKey(currentDay), 1);
    isClaimed = true;
    isSpinAvailable = false;
}

// ---- DailySpinUIController ----

void DailySpinUIController::Awake() {
    if (!manager) manager = eng::World::Get().FindObjectOfType<DailySpinManager>(true);
    if (!profile) {
        if (MainMenuController* m = MainMenuController::Instance()) profile = m->mainMenuManager;
        if (!profile) profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
    }
    if (!inventory) inventory = eng::Assets::Get<Corventa::Inventory::InventoryDetail>("InventoryDetail");
    // Keeps a second Awake from adding the listeners again, which would handle each click twice.
    if (!wired_) {
        wired_ = true;
        if (ui::Button* b = playBtn.get()) b->onClick.Add<&DailySpinUIController::Play>(this);
        if (ui::Button* b = buyspinBtn.get()) b->onClick.Add<&DailySpinUIController::BuySpin>(this);
    }
}

bool DailySpinUIController::CanPlay() const {
    DailySpinManager* m = manager.get();
    return spinsAvailable > 0 || (m && m->isSpinAvailable);
}

// Recounts the stored spins first, as CanPlay reads the cached number. The buy button ignores the
// cash balance, because checkAndSpin opens the store when cash is short.
void DailySpinUIController::RefreshButtons() {
    spinsAvailable = profile ? profile->GetTotalSpins() : 0;
    if (ui::Button* b = playBtn.get()) b->interactable = !spinning_ && CanPlay();
    if (ui::Button* b = buyspinBtn.get()) b->interactable = !spinning_;
}

void DailySpinUIController::OnEnable() {
    spinning_ = false;
    RefreshButtons();
}

void DailySpinUIController::OnDisable() {
    // The wheel drops its completion when hidden; what the spin won is saved already.
    spinning_ = false;
    if (eng::GameObject* p = rewardPanel.get()) p->SetActive(false);
}

void DailySpinUIController::ButtonPressed(const std::string& action) {
    if (action == "Play") Spin(true);
    else if (action == "buySpin") checkAndSpin();
}

bool DailySpinUIController::checkAndSpin() {
    if (spinning_) return false;
    // Exactly 200 cash is enough; 199 opens the store.
    if (!profile || profile->GetTotalCashCount() < kSpinPrice) {
        if (MainMenuController* m = MainMenuController::Instance()) m->OnStoreButtonClick();
        return false;
    }
    return Spin(false);
}

bool DailySpinUIController::Spin(bool regular) {
    if (spinning_) return false;
    spinsAvailable = profile ? profile->GetTotalSpins() : 0;
    if (regular && !CanPlay()) return false;
    prizewheel::PrizeWheel* wheel = refBonus.get();
    if (!wheel || !profile) {
        eng::Log::Error("DailySpinUIController: no wheel or no profile; no spin");
        return false;
    }
    // The segment is picked before anything is paid, so a wheel with nothing to land on costs
    // nothing.
    int index = wheel->PickSegment();
    if (index < 0) {
        eng::Log::Error("DailySpinUIController: the wheel has no segment to land on");
        return false;
    }
    int id = wheel->segments[size_t(index)].id;
    // What the spin costs and what it wins, in one write.
    profile->CommitPurchase([&](MainMenuManager& p) {
        if (regular) {
            // Stored spins go first: with 2 stored and today's free spin open, this leaves 1
            // stored and keeps the free spin for later.
            if (spinsAvailable > 0) p.consumeSpin();
            else if (DailySpinManager* m = manager.get()) m->UpdateNextDay();
        } else {
            p.consumeCash(kSpinPrice);
        }
        GrantReward(id);
    });
    lastId_ = id;
    spinning_ = true;
    RefreshButtons();
    if (MainMenuController* m = MainMenuController::Instance()) m->updateDollarsText();
    // The callback holds a handle, not a bare this, and does nothing if the controller is gone
    // when the wheel stops.
    eng::Ref<DailySpinUIController> self(this);
    wheel->SpinTo(index, [self, regular](int won) {
        if (DailySpinUIController* s = self.get()) s->spinComplete(won, regular);
    });
    return true;
}

void DailySpinUIController::spinComplete(int choice, bool val) {
    spinning_ = false;
    RefreshButtons();
    showRewardPopUp(choice);
}

std::string DailySpinUIController::RewardText(int id) {
    switch (id) {
        case 1: return "you have got 100 cash";
        case 2: return "You have got 1 (One) Time Bomb";
        case 3: return "You have got 1 (One) Explosive Grenade";
        case 4: return "You have got 1 (One) Energy Drink";
        case 5: return "You have got 1 (One) Armor Shield";
        case 6: return "You have got 1 (One) Health kit";
        default: return "";
    }
}

// The ids must stay in step with RewardText, which announces what is granted here. Cash goes to
// the profile and returns early; the other rewards need an inventory record, and without one
// nothing is changed.
bool DailySpinUIController::GrantReward(int id) {
    if (id == 1) {
        if (!profile) return false;
        profile->addCash(100);
        return true;
    }
    InventoryType type;
    // This default serves rewards 4 to 6; 2 and 3 replace it with a single piece.
    float add = 20.f;
    switch (id) {
        case 2: type = InventoryType::Bomb; add = 1.f; break;
        case 3: type = InventoryType::HE_Grenade; add = 1.f; break;
        case 4: type = InventoryType::Drinks; break;  // one drink announced, twenty added
        case 5: type = InventoryType::Shield; break;
        case 6: type = InventoryType::Health; break;
        default: return false;
    }
    Corventa::Inventory::Details* d = inventory ? inventory->getCurrentDetail(type) : nullptr;
    if (!d) {
        eng::Log::Errorf("DailySpinUIController: no item record for reward %d", id);
        return false;
    }
    // A health stock of 30 becomes 50, unless kMaxAmount is lower and caps it.
    d->amount = std::min(Corventa::Inventory::InventoryDetail::kMaxAmount, d->amount + add);
    d->picked = true;  // listed in the level's inventory with the stock it got
    inventory->Save();
    return true;
}

void DailySpinUIController::showRewardPopUp(int id) {
    std::string text = RewardText(id);
    if (ui::Text* t = rewardText.get(); t && !text.empty()) t->text = text;
    if (MainMenuController* m = MainMenuController::Instance()) m->updateDollarsText();
    if (eng::GameObject* p = rewardPanel.get()) p->SetActive(true);
}

void DailySpinUIController::rewardOK() {
    if (eng::GameObject* p = rewardPanel.get()) p->SetActive(false);
}
