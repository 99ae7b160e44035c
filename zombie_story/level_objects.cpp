/*
 * Turns the player's contacts with level objects into progress. Taking the key activates the exit,
 * and passing the exit finishes both the kit's game manager and the spawner; a flag on each keeps
 * it to one use. Separately, PlayerLocation carries its object along with the player, and that
 * object entering a PointEvent leads to SpwanEnemy. The trigger handlers filter by tag, so other
 * colliders have no effect.
 */
#include "zombie_story/level_objects.h"

#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/zombie/game_manager.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/shooter_hud.h"
#include "player/fps_player.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/zombie_level.h"

namespace Corventa::Zombie {

namespace {
bool IsPlayer(eng::Collider* other) { return other && other->gameObject()->CompareTag("Player"); }
}  // namespace

void KeyRadar::HideRadar() {
    if (auto* r = GetComponent<zombie::RadarableObject>()) r->RemoveRadar();
}
void KeyRadar::EnemyRetrun() {
    if (auto* r = GetComponent<zombie::RadarableObject>()) r->Reappear();
}

void KeyScript::Take() {
    if (taken) return;
    taken = true;
    if (auto* kr = GetComponent<KeyRadar>()) kr->HideRadar();
    // The exit of the layout in use: the past-levels layout keeps its own.
    eng::GameObject* exit = nullptr;
    // While the past-levels layout is in use its exit is chosen; otherwise the level manager's is,
    // and with no manager the past-levels exit is the last resort.
    AllPastLevels* all = AllPastLevels::Instance();
    if (all && all->inUse) exit = all->Exit.get();
    else if (ZombieLevelManger* m = ZombieLevelManger::Instance()) exit = m->level.Exit.get();
    else if (all) exit = all->Exit.get();
    if (exit) exit->SetActive(true);
    else eng::Log::Warning("KeyScript: no exit to reveal");
    // The level's key counter too, so a key door in a zombie level opens with it.
    if (GameController* hub = GameController::Instance())
        if (hub->gameData) hub->gameData->HasKey(true);
    gameObject()->SetActive(false);
}

void KeyScript::OnTriggerEnter(eng::Collider* other) {
    if (IsPlayer(other)) Take();
}

void ExitDoor::Pass() {
    // Deactivation takes effect at once, but a second contact in the same step would still
    // arrive: the level finishes once.
    if (used) return;
    // Set before the calls below, so a repeated Pass cannot finish the level again while they run.
    used = true;
    if (auto* kr = GetComponent<KeyRadar>()) kr->HideRadar();
    if (zombie::GameManager* gm = zombie::GameManager::Instance()) gm->FinishGame();
    if (EnemySpawner* sp = EnemySpawner::SharedInstance.get()) sp->FinishGame();
    gameObject()->SetActive(false);
}

void ExitDoor::OnTriggerEnter(eng::Collider* other) {
    if (IsPlayer(other)) Pass();
}

void PointEvent::OnTriggerEnter(eng::Collider* other) {
    if (!other || !other->gameObject()->CompareTag("PlayerLoction")) return;
    // Must be set before the spawner is called, since SpwanEnemy turns away a point whose flag is
    // false. It stays set until the player's marker leaves.
    IsUsed = true;
    EnemySpawner* sp = EnemySpawner::SharedInstance.get();
    if (!sp) {
        eng::Log::Info("Point Use before the spawner is up; skipped");
        return;
    }
    sp->SpwanEnemy(transform());
    eng::Log::Info("Point Use");
}

void PointEvent::OnTriggerExit(eng::Collider* other) {
    if (!other || !other->gameObject()->CompareTag("PlayerLoction")) return;
    IsUsed = false;
    eng::Log::Info("Point Exit");
}

void PlayerLocation::Follow() {
    // Looked up again whenever the reference is empty, so a player that appears late is still
    // picked up.
    if (!player)
        if (eng::GameObject* p = eng::World::Get().FindWithTag("Player")) player = p->transform();
    if (eng::Transform* p = player.get()) transform()->setPosition(p->position());
}
// Following in the physics step as well as in each frame keeps the position current for the
// trigger contacts.
void PlayerLocation::FixedUpdate() { Follow(); }
void PlayerLocation::Update() { Follow(); }

void PlayerHealthLink::LateUpdate() {
    auto* bar = GetComponent<zombie::HealthBar>();
    GameController* hub = GameController::Instance();
    FPSPlayer* p = hub ? hub->fpsPlayer.get() : nullptr;
    // With no hub or no player the bar is left showing its last values.
    if (bar && p) bar->SetHealth(p->hitPoints, p->maximumHitPoints);
}

void ZombieHudLayout::Start() {
    for (auto& h : hidden)
        if (eng::GameObject* g = h.get()) g->SetActive(false);
}

}  // namespace Corventa::Zombie
