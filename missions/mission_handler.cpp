/*
 * Drives a level's missions as a cycle of wait, offer, run and finish. StartCounter arms a routine
 * that picks a mission and asks through the HUD dialog; "Start" leads to StartMission, "No" back
 * to StartCounter. While hasMission is set, UpdateMission passes matching reports to the current
 * record, whose kind does its own rewards and clean-up around the shared count. A finished mission
 * reaches MissionFinished, which either ends the level or arms the cycle again. The handler works
 * through totalMission, a list of pointers into the per-kind vectors.
 */
#include "missions/mission_handler.h"

#include "core/game_controller.h"
#include "missions/bomb_planting.h"
#include "missions/hostage_rescue.h"
#include "missions/mission_ui_detail.h"
#include "missions/planted_bomb.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace Corventa::Mission {

namespace {
GameController* Hub() { return GameController::Instance(); }
IHudServices* Hud() { return GameController::LevelHud(); }
MainMenuManager* Profile() {
    GameController* hub = Hub();
    return hub ? hub->menuManager : nullptr;
}
// The statistic is optional: sniper missions pass null and raise just the achievement.
void Reward(Achievements::Type a, const Statistics::Type* s) {
    if (MainMenuManager* p = Profile()) {
        p->UpdateAchievements(a, 1);
        if (s) p->UpdateStatistics(*s, 1);
    }
}
// Handles to objects that no longer exist read null and are skipped, so lists may outlive their
// targets.
void SetAll(const std::vector<eng::Ref<eng::GameObject>>& list, bool active) {
    for (auto& r : list)
        if (eng::GameObject* go = r.get()) go->SetActive(active);
}

// A spot without the planting component counts as to do while it is active.
bool PointToDo(eng::GameObject* go) {
    auto* p = go->GetComponent<Bomb::BombPlantingPoint>();
    return p ? !p->isPlantedHere : go->activeSelf();
}
bool BombToDo(eng::GameObject* go) {
    auto* b = go->GetComponent<Bomb::PlantedBombBehaviour>();
    return b ? !b->isDefuse && !b->isBlown : go->activeSelf();
}
bool Alive(eng::GameObject* go) { return !go->isDestroying(); }  // a dead sniper is destroyed
// The search includes inactive children, and an object without a HostageRescue counts as still to
// do.
bool HostageToDo(eng::GameObject* go) {
    auto* h = go->GetComponentInChildren<HostageRescue>(true);
    return h ? !h->isRescue : true;
}
}  // namespace

// ---- the mission records ----

eng::Transform* Mission::Nearest(const std::vector<eng::Ref<eng::GameObject>>& list,
                                 bool (*todo)(eng::GameObject*)) const {
    eng::Transform* from = guideFrom.get();
    eng::Transform* best = nullptr;
    float bestDist = 0.f;
    for (auto& r : list) {
        eng::GameObject* go = r.get();
        if (!go || !todo(go)) continue;
        if (!from) return go->transform();
        float d = eng::Vec3::Distance(from->position(), go->transform()->position());
        // The first candidate is taken at any distance, later ones must be strictly nearer: for
        // 30, 12 and 12 the second entry wins.
        if (!best || d < bestDist) {
            best = go->transform();
            bestDist = d;
        }
    }
    return best;
}

void Mission::UpadteMission() {
    currentValue += 1;
    // A counted mission with maxValue 3 returns here on events one and two and completes on the
    // third. An uncounted one completes on its first event, whatever maxValue says.
    if (isIncremented && currentValue < maxValue) return;
    isMissionCompleted = true;
    if (IHudServices* hud = Hud()) hud->ShowDialog("Well Done !", nullptr, nullptr, "Mission Completed", false);
    eng::Log::Info("Mission Completed");
}

void BombPlant::UpadteMission() {
    // This must be asked before the base raises currentValue, because the test adds one itself: at
    // 2 of 3 it sees 2 + 1 >= 3. Asked afterwards, it would already be true on the second event
    // and pay too early.
    if (IsCompletingStep()) {
        SetAll(bombPlantingSpot, false);
        Statistics::Type s = Statistics::Type::BombPlant;
        Reward(Achievements::Type::BombPlant, &s);
    }
    Mission::UpadteMission();
}
void BombPlant::SetMission() {
    SetAll(bombPlantingSpot, true);
    currentValue = 0;
}
eng::Transform* BombPlant::getTarget() const { return Nearest(bombPlantingSpot, &PointToDo); }

void BombDefuse::UpadteMission() {
    if (IsCompletingStep()) {
        SetAll(bombDefuseSpot, false);
        Statistics::Type s = Statistics::Type::BombDefuse;
        Reward(Achievements::Type::BombDefuse, &s);
    }
    Mission::UpadteMission();
}
void BombDefuse::SetMission() {
    for (auto& r : bombDefuseSpot) {
        eng::GameObject* go = r.get();
        if (!go) continue;
        auto* bomb = go->GetComponent<Bomb::PlantedBombBehaviour>();
        // Objects without a bomb component are left as they are, neither activated nor armed.
        if (!bomb) continue;
        go->SetActive(true);
        // The bomb gets the same missionTime that StartMission hands to the panel.
        bomb->PlantingMission(missionTime);
    }
    currentValue = 0;
}
eng::Transform* BombDefuse::getTarget() const { return Nearest(bombDefuseSpot, &BombToDo); }

void SniperEnemy::UpadteMission() {
    if (IsCompletingStep()) {
        SetAll(sniperObjects, false);
        Reward(Achievements::Type::SniperEnemy, nullptr);
    }
    Mission::UpadteMission();
}
void SniperEnemy::SetMission() {
    SetAll(sniperObjects, true);
    currentValue = 0;
}
eng::Transform* SniperEnemy::getTarget() const { return Nearest(sniperObjects, &Alive); }

void Rescue::UpadteMission() {
    // Here the base runs first and its result is tested, so the "Mission Completed" dialog is
    // requested before the freed hostages request theirs.
    Mission::UpadteMission();
    if (!isMissionCompleted) return;
    // Hostages the player has already freed return at once from Rescue(), so the loop can cover
    // the whole list.
    for (auto& r : hostageRescues)
        if (eng::GameObject* go = r.get())
            if (auto* h = go->GetComponentInChildren<HostageRescue>(true)) h->Rescue();
    Statistics::Type s = Statistics::Type::RescueMission;
    Reward(Achievements::Type::RescueMission, &s);
}
void Rescue::SetMission() {
    SetAll(hostageRescues, true);
    currentValue = 0;
}
eng::Transform* Rescue::getTarget() const { return Nearest(hostageRescues, &HostageToDo); }

// ---- the handler ----

MissionHandler* MissionHandler::Instance() { return eng::FindInstance(_instance); }

void MissionHandler::Awake() {
    if (GameController* hub = Hub()) hub->missionHandler = this;
    totalMission.clear();
    // Set overwrites the type and name from the layout with those of the kind. The stored pointers
    // stay valid only while these vectors are not resized, so records must not be added or removed
    // after this.
    for (auto& m : PlantingMission) { m.Set(); totalMission.push_back(&m); }
    for (auto& m : DefusingMission) { m.Set(); totalMission.push_back(&m); }
    for (auto& m : sniperMissions) { m.Set(); totalMission.push_back(&m); }
    for (auto& m : rescueMission) { m.Set(); totalMission.push_back(&m); }
    maxCount = int32_t(totalMission.size());
    completedCount = 0;
    // The placeholder gives code that reads currentMission a record before the first offer. A
    // search that finds nothing later sets the pointer to null, so both cases need checking.
    currentMission = &placeholder;
    _instance = this;
}

void MissionHandler::Start() {
    GameController* hub = Hub();
    if (hub) myPlayer = hub->PlayerTransform();
    // Each record holds its own handle to the player, so changing myPlayer later does not reach
    // the records.
    for (Mission* m : totalMission) m->guideFrom = myPlayer;
    if (!missionDetail) missionDetail = eng::World::Get().FindObjectOfType<MissionUIDetail>(true);
}

// Handlers left on the HUD's dialog events would call into a destroyed handler.
void MissionHandler::OnDestroy() { RemoveDialogHandlers(); }

// Without a game controller the level counts as playing, so offers do not wait for one.
bool MissionHandler::LevelPlaying() const {
    GameController* hub = Hub();
    return !hub || (!hub->IsPaused && !hub->levelEnded());
}

void MissionHandler::StartCounter() {
    GameController* hub = Hub();
    // Waves come back on every call, even when an offer is already being timed. Without a waves
    // object the pickups are left unchanged.
    if (eng::GameObject* waves = hub ? hub->WavesObject() : nullptr) {
        waves->SetActive(true);
        DefaultPickUps(false);
    }
    hasMission = false;
    // Several calls during one wait still give a single offer.
    if (isCounterStart) return;
    isCounterStart = true;
    StartRoutine(_StartCounter());
}

eng::Routine MissionHandler::_StartCounter() {
    for (;;) {
        co_await eng::WaitUntil([this] { return LevelPlaying(); });
        co_await eng::WaitSeconds(nextMissionTime);
        GameController* hub = Hub();
        // Going round again repeats the full wait: with 100 seconds and a die dialog at the end,
        // the offer comes 100 seconds after play resumes.
        if (hub && hub->levelEnded()) break;  // the level is over: no more offers
        // The wait may have ended under the die or time-over dialog: offer once play resumes.
        if (!LevelPlaying()) continue;
        currentMission = getRandomMission();
        if (!currentMission && completedCount < maxCount) {
            // Unfinished missions may all lie too close. With targets at 60 and 80 and a limit of
            // 120 the first search finds none, and the second picks 60. The limit then stays at
            // zero for later offers.
            minMissionDist = 0.f;
            currentMission = getRandomMission();
        }
        if (currentMission) {
            if (IHudServices* hud = Hud()) {
                // The flag keeps each handler subscribed once if an earlier offer was never
                // answered.
                if (!dialogHandlers_) {
                    hud->DialogNo().Add<&MissionHandler::NoButtonClick>(this);
                    hud->DialogYes().Add<&MissionHandler::StartMission>(this);
                    dialogHandlers_ = true;
                }
                std::string title = "Mission :" + currentMission->name;
                hud->ShowDialog(title.c_str(), "Start", "No", "Check Your Mission In Map and Complete in Time", true);
            } else {
                StartMission();  // no dialog to ask with: the mission just starts
            }
        } else {
            eng::Log::Info("Random Mission is Empty");
        }
        // One counter makes at most one offer; declining or finishing a mission arms the next.
        break;
    }
    isCounterStart = false;
}

// The choice is by distance, not chance: with a limit of 120 and missions at 90, 150 and 400 the
// one at 150 is chosen. Distance is measured to the target each mission would guide to, and 5000
// or more is out of range.
Mission* MissionHandler::getRandomMission() {
    float best = 5000.f;
    Mission* choice = nullptr;
    eng::Transform* me = myPlayer.get();
    for (Mission* m : totalMission) {
        if (m->isMissionCompleted) continue;
        eng::Transform* t = m->getTarget();
        // A mission with no target left to do cannot be offered, even if it is not completed.
        if (!t) continue;
        float d = me ? eng::Vec3::Distance(t->position(), me->position()) : 0.f;
        eng::Log::Infof("temp Distance :%.1f  Mission Distance :%.1f", d, best);
        if (d < best && d > minMissionDist) {
            best = d;
            choice = m;
        }
    }
    return choice;
}

// currentMission must not be null here; both callers check it first. Time, title and icon keep
// their defaults, and StartMission fills them in for the start record.
MissionDetail MissionHandler::Detail() const {
    MissionDetail d;
    d.isIncremented = currentMission->isIncremented;
    d.maxNumber = currentMission->maxValue;
    d.minNumber = currentMission->currentValue;
    d.targetObject = currentMission->getTarget();
    return d;
}

void MissionHandler::StartMission() {
    // The handlers go before anything else, so a later "Yes" or "No" in the shared dialog cannot
    // start or decline this offer again.
    RemoveDialogHandlers();
    // The offer was replaced by the die dialog, whose "Yes" this is not meant for: offer again
    // once play resumes.
    if (!LevelPlaying()) {
        StartCounter();
        return;
    }
    if (IHudServices* hud = Hud()) hud->HideDialog();
    if (!currentMission || currentMission == &placeholder) return;
    GameController* hub = Hub();
    if (eng::GameObject* waves = hub ? hub->WavesObject() : nullptr) {
        waves->SetActive(false);
        DefaultPickUps(true);
    }
    hasMission = true;
    currentMission->SetMission();
    // Taken after SetMission, so the panel gets the reset count and a target chosen once the
    // mission's objects are switched on.
    MissionDetail d = Detail();
    d.missionTime = currentMission->missionTime;
    d.missionTitle = eng::EnumName(currentMission->type);
    if (hub && hub->gameData) d.iconSprite = hub->gameData->getMissionIcon(int(currentMission->type));
    if (MissionUIDetail* panel = missionDetail.get()) panel->StartMission(d);
}

// The declined mission stays unfinished and can be chosen again by the next search.
void MissionHandler::NoButtonClick() {
    RemoveDialogHandlers();
    StartCounter();
}

void MissionHandler::RemoveDialogHandlers() {
    if (!dialogHandlers_) return;
    dialogHandlers_ = false;
    if (IHudServices* hud = Hud()) {
        hud->DialogNo().Remove<&MissionHandler::NoButtonClick>(this);
        hud->DialogYes().Remove<&MissionHandler::StartMission>(this);
    }
}

void MissionHandler::DefaultPickUps(bool isTrue) {
    if (eng::GameObject* p = defaultPickups.get()) p->SetActive(isTrue);
}

void MissionHandler::UpdateMission(MissionType type) {
    // Reports for another kind than the running mission are dropped, as are those between
    // missions.
    if (!hasMission || !currentMission || type != currentMission->type) return;
    // A mission pays once, and a timed-out one counts nothing more.
    if (currentMission->isMissionCompleted) return;
    MissionUIDetail* panel = missionDetail.get();
    if (panel && panel->isTimeOver) return;
    currentMission->UpadteMission();
    eng::Log::Infof("cur value%d", currentMission->currentValue);
    if (panel) {
        // The record is built after the count was raised, so the panel sees the new progress and
        // the next target.
        panel->UpdateMission(Detail());
    } else if (currentMission->isMissionCompleted) {
        MissionFinished();  // no panel to hand the finish to
    }
}

void MissionHandler::MissionFinished() {
    completedCount += 1;
    GameController* hub = Hub();
    if (hub && currentMission && currentMission != &placeholder) hub->completedMissions.push_back(currentMission->type);
    // A missions level is won by finishing every mission in it.
    if (hub && hub->levelKind() == LevelKind::Missions && completedCount >= maxCount) {
        // This path returns before StartCounter, which otherwise clears hasMission, so it is
        // cleared here and no further offer is armed.
        hasMission = false;
        hub->OnGameCompleted();
        return;
    }
    StartCounter();
}

}  // namespace Corventa::Mission
