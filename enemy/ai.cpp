/*
 * Carries out what a soldier is told to do: callers ask for a weapon, a pose, a destination or a
 * perception test, and longer actions run on as routines. The equipped weapon feeds the rest, as
 * its range becomes the alert distance and bounds the detection ray and the cover search. Lethal
 * damage stops the routines, takes a ragdoll, reports the kill and gives the object back or
 * destroys it. A soldier given back is rebuilt from values saved at its first start, so a new
 * field that a life changes must be saved and restored too.
 */
#include "enemy/ai.h"
#include "enemy/enemy.h"

#include <algorithm>

#include "core/level_events.h"
#include "core/mission_report.h"
#include "enemy/pooling_manager.h"
#include "enemy/ragdoll_settings.h"
#include "enemy/weapon.h"
#include "platform/engine/format.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/reflect.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/physics.h"

namespace Corventa::AI {

namespace {
constexpr float kCrouchTime = 0.3f;  // seconds of the crouch transition
}

// ---- start-up -------------------------------------------------------------------------------

void AI::Start() {
    // The snapshot comes first because the selection below goes on to change weapons and
    // alertDistance. On a later life it returns at once, and the offset and height read here are
    // the full ones again, since ResetForNextLife wrote them back.
    KeepAuthored();
    agent = GetComponent<nav::NavMeshAgent>();
    capsuleCollider = GetComponent<phys::CapsuleCollider>();
    audioSource = GetComponent<audio::AudioSource>();
    rb = GetComponent<phys::Rigidbody>();
    if (nav::NavMeshAgent* a = agent.get()) agentOffsetValue = a->baseOffset;
    if (phys::CapsuleCollider* c = capsuleCollider.get()) colliderHeightValue = c->height;

    using WT = ::Corventa::AI::WeaponType;
    switch (startWeapon) {
        case WT::Knife: Select(knifeWeapon.get()); break;
        case WT::Grenade: Select(GrenadeWeapon.get()); break;
        case WT::RPG: break;  // nothing is equipped until a later selection
        default:
            for (const eng::Ref<Weapon>& w : heavyWeapons) {
                if (Weapon* weapon = w.get(); weapon && weapon->type == startWeapon) {
                    Select(weapon);
                    break;
                }
            }
            break;
    }
}

void AI::KeepAuthored() {
    if (authored_.kept) return;
    authored_.kept = true;
    authored_.state = currentState;
    authored_.health = currentHealth;
    authored_.alertDistance = alertDistance;
    authored_.useGrenadeInCover = useGrenadeInCover;
    if (nav::NavMeshAgent* a = GetComponent<nav::NavMeshAgent>()) {
        authored_.agentSpeed = a->speed;
        authored_.agentEnabled = a->enabled();
        authored_.agentUpdateRotation = a->updateRotation;
    }
    if (render::TextMesh3D* text = healthText.get()) authored_.healthTextActive = text->gameObject()->activeSelf();
    // Skips empty slots and a weapon already kept, so one that sits in two slots is saved and
    // restored once.
    auto keep = [this](Weapon* w) {
        if (!w) return;
        for (const AuthoredWeapon& k : authored_.weapons)
            if (k.weapon.get() == w) return;
        authored_.weapons.push_back({w, w->bulletLeft, w->maxBullet, w->gameObject()->activeSelf()});
    };
    keep(knifeWeapon.get());
    keep(GrenadeWeapon.get());
    for (const eng::Ref<Weapon>& w : heavyWeapons) keep(w.get());
}

void AI::ResetForNextLife() {
    currentState = authored_.state;
    currentHealth = authored_.health;
    alertDistance = authored_.alertDistance;
    useGrenadeInCover = authored_.useGrenadeInCover;
    hasknife = hasGrenade = isHit = isDied = isCrouch = false;
    currentWeapon = nullptr;
    prevWeapon = nullptr;
    playerDistance = 0.f;
    dead = nullptr;
    hit = AIHit{};
    ray = AIRay{};
    for (const AuthoredWeapon& k : authored_.weapons) {
        Weapon* w = k.weapon.get();
        if (!w) continue;
        w->bulletLeft = k.bulletLeft;
        w->maxBullet = k.maxBullet;
        w->tempBullet = 0;
        w->currentTime = 0.f;
        w->gameObject()->SetActive(k.active);
    }
    if (nav::NavMeshAgent* a = agent.get()) {
        a->baseOffset = agentOffsetValue;
        a->speed = authored_.agentSpeed;
        a->isStopped = false;
        a->updateRotation = authored_.agentUpdateRotation;
        a->setEnabled(authored_.agentEnabled);
    }
    if (phys::CapsuleCollider* c = capsuleCollider.get()) c->height = colliderHeightValue;
    // Death ends the floating routine, which can leave the number partway up and visible.
    // startPostion holds its resting place only once HealthText has recorded it, hence the flag.
    if (render::TextMesh3D* text = healthText.get()) {
        text->gameObject()->SetActive(authored_.healthTextActive);
        if (textPlaced_) text->transform()->setLocalPosition(startPostion);
    }
    if (anim::Animator* an = animator.get()) an->ResetToEntry();
}

void AI::OnEnable() {
    if (!backInPool_) return;
    backInPool_ = false;
    ++lives_;
    ResetForNextLife();
    StartRoutine(StartNextLife());
}

// Start is virtual, so a derived class's override, where there is one, runs here, after
// ResetForNextLife has put the old values back.
eng::Routine AI::StartNextLife() {
    co_await eng::NextFrame{};
    Start();
}

// ---- weapons --------------------------------------------------------------------------------

void AI::Select(Weapon* w) { StartRoutine(SelectWeapon(w)); }

// Works in two parts around the switch time. Before the wait the handles change, the equip
// animation starts and active guns are hidden; 1.5 seconds later the new weapon appears and its
// range becomes alertDistance. The second part uses the parameter, not currentWeapon, which an
// overlapping selection may have changed. A null weapon just lowers both animation layers.
eng::Routine AI::SelectWeapon(eng::Ref<Weapon> _currentWeapon) {
    // Taken before the overwrite so that PrevWeapon can go back: with A in hand after B, it
    // selects B and A becomes the previous weapon, so repeated calls swap the two.
    prevWeapon = currentWeapon;
    currentWeapon = _currentWeapon;
    if (!_currentWeapon.get()) {
        SetArmsLayer(0.f);
        SetUpperBodyLayer(0.f);
        co_await eng::NextFrame{};
        co_return;
    }
    EquipWeapon();
    const char* typeName = eng::detail::EnumToName(_currentWeapon->type);
    eng::Log::Infof("current Weapon :%s", typeName ? typeName : "?");
    for (const eng::Ref<Weapon>& w : heavyWeapons) {
        if (Weapon* weapon = w.get(); weapon && weapon->gameObject()->activeSelf())
            weapon->gameObject()->SetActive(false);
    }
    co_await eng::WaitSeconds(weaponSwitchTime);

    Weapon* weapon = _currentWeapon.get();
    if (!weapon) co_return;  // the weapon went with its object meanwhile
    alertDistance = float(weapon->range);
    weapon->gameObject()->SetActive(true);
    WeaponType(weapon->animtionIndex);
    ShotgunAnimation(weapon->isShotgun);
    LerpArmsLayer();
    SetArmsLayer(1.f);
    SetUpperBodyLayer(0.f);
    if (weapon->animtionIndex == 1) {
        ArmsState(0);
        SetUpperBodyLayer(0.f);
    }
    co_await eng::NextFrame{};
}

// Takes the first gun in list order that has bullets, which may be the one already in hand: with
// 0, 12 and 30 bullets it picks the second. When none has bullets, the state is still
// SWITCH_WEAPON and no selection starts.
void AI::NextWeapon() {
    currentState = State::SWITCH_WEAPON;
    hasknife = false;
    hasGrenade = false;
    for (const eng::Ref<Weapon>& w : heavyWeapons) {
        if (Weapon* weapon = w.get(); weapon && weapon->bulletLeft > 0) {
            Select(weapon);
            return;
        }
    }
    eng::Log::Error("Hands UP Animation");
}

void AI::PrevWeapon() {
    currentState = State::SWITCH_WEAPON;
    Select(prevWeapon.get());
}

void AI::ReloadWeapon() { currentState = State::RELOAD; }

// Falls back to a gun when the grenade weapon is missing or its count is 0, and turns
// useGrenadeInCover off; ResetForNextLife brings that setting back.
void AI::SelectGrenade() {
    Weapon* g = GrenadeWeapon.get();
    if (g && g->bulletLeft > 0) {
        hasknife = false;
        hasGrenade = true;
        Select(g);
    } else {
        useGrenadeInCover = false;
        NextWeapon();
    }
}

void AI::SelectKnife() {
    if (Weapon* k = knifeWeapon.get()) {
        hasknife = true;
        hasGrenade = false;
        Pull();
        Select(k);
    } else {
        hasknife = false;
        NextWeapon();
    }
}

void AI::FireCurrentWeapon() {
    if (Weapon* w = currentWeapon.get()) w->Fire();
}

void AI::Aim() {
    SetArmsLayer(1.f);
    ArmsState(1);
}

// ---- posture --------------------------------------------------------------------------------

void AI::Crouch(bool _crouch) {
    isCrouch = _crouch;
    // An earlier transition still running would write the same offset or height towards its own
    // target, so it is stopped first.
    StopRoutine(crouchRoutine_);
    crouchRoutine_ = StartRoutine(CrouchTransition(_crouch));
    if (_crouch) {
        MoveState(2);
    } else {
        MoveState(0);
        ArmsState(1);
    }
}

// Blends between the full value read at start-up and half of it. An active agent is moved through
// its base offset, otherwise the capsule's height changes. With a full value of 2 and 0.15 seconds
// elapsed, t is 0.5 and the value 1.5 in either direction.
eng::Routine AI::CrouchTransition(bool crouch) {
    float elapsed = 0.f;
    while (elapsed < kCrouchTime) {
        co_await eng::EndOfFrame{};
        const float t = eng::mathf::Clamp01(elapsed / kCrouchTime);
        nav::NavMeshAgent* a = agent.get();
        if (a && a->isActiveAndEnabled()) {
            const float full = agentOffsetValue, half = agentOffsetValue * 0.5f;
            a->baseOffset = crouch ? eng::mathf::Lerp(full, half, t) : eng::mathf::Lerp(half, full, t);
        } else if (phys::CapsuleCollider* c = capsuleCollider.get()) {
            const float full = colliderHeightValue, half = colliderHeightValue * 0.5f;
            c->height = crouch ? eng::mathf::Lerp(full, half, t) : eng::mathf::Lerp(half, full, t);
        }
        elapsed += eng::Time::deltaTime();
    }
}

// ---- cover and perception -------------------------------------------------------------------

CoverPoint* AI::GetCoverPoint() {
    Weapon* w = currentWeapon.get();
    if (!w) return nullptr;
    const int R = w->range;
    static std::vector<eng::Collider*> found;  // reused: cover searches happen often
    phys::Physics::OverlapSphere(transform()->position(), float(R), found, coverLayerMask);
    eng::Log::Infof("Lenght%zu", found.size());
    const eng::Vec3 me = transform()->position();
    // Without a player the soldier's own position stands in, so a point must then lie between a
    // third and a half of the range away from him.
    const eng::Vec3 target = PlayerPositionOr(me);
    // Returns the first match in the order the physics query gave, not the nearest. The point is
    // not marked here; setting inCover is left to the caller.
    for (eng::Collider* c : found) {
        CoverPoint* cp = c->GetComponent<CoverPoint>();
        if (!cp || cp->inCover) continue;
        const eng::Vec3 at = cp->transform()->position();
        // Whole-number thirds and halves: R = 20 gives 6 and 10.
        if (eng::Vec3::Distance(at, target) > float(R / 3) && eng::Vec3::Distance(at, me) < float(R / 2)) {
            eng::Log::Infof("<color=green> Cover Name :%s</color>", cp->gameObject()->name.c_str());
            return cp;
        }
    }
    return nullptr;
}

eng::Vec3 AI::PlayerPositionOr(eng::Vec3 fallback) const {
    eng::Transform* p = player.get();
    return p ? p->position() : fallback;
}

// Also refreshes the playerDistance field. With no player the infinite result keeps IsAlert false,
// while ApplyDamage takes a hit as coming from beyond the alert range.
float AI::getPlayerDistance() {
    eng::Transform* p = player.get();
    // Without a player there is nobody to be near.
    playerDistance = p ? eng::Vec3::Distance(p->position(), transform()->position())
                       : std::numeric_limits<float>::infinity();
    return playerDistance;
}

// Looks along the aim point, so the answer depends on where IsAimed has turned it. What the ray
// hits decides: an object without the Player tag gives false. When the weapon or aim point is
// missing, ray and hit keep the values of the last cast.
bool AI::IsDetectEnemy() {
    Weapon* w = currentWeapon.get();
    if (!w) return false;
    eng::Transform* aim = aimPoint.get();
    if (!aim) return false;
    ray.origin = aim->position();
    ray.direction = aim->forward();
    phys::RaycastHit rh;
    const bool any = phys::Physics::Raycast(ray.origin, ray.direction, &rh, float(w->range), w->hitLayers);
    eng::GameObject* go = any ? rh.gameObject() : nullptr;
    hit.hit = any;
    hit.point = rh.point;
    hit.distance = rh.distance;
    hit.gameObject = go;
    return go && go->CompareTag("Player");
}

// More than a test: each call also turns the soldier a step towards the player, 0.32 of the
// remaining turn at a frame time of 0.016 seconds. Pitch is taken off the body and given to the
// aim point, so the soldier stays upright while his aim follows the player's height.
bool AI::IsAimed() {
    eng::Transform* p = player.get();
    if (!p) return false;
    eng::Transform* me = transform();
    const eng::Vec3 toPlayer = p->position() - me->position();
    rotation = eng::Quat::LookRotation(toPlayer);
    me->setRotation(eng::Quat::Slerp(me->rotation(), rotation, eng::Time::deltaTime() * 20.f));
    eng::Vec3 e = me->eulerAngles();
    e.x = 0.f;
    me->setEulerAngles(e);
    if (eng::Transform* aim = aimPoint.get()) {
        aim->LookAt(p->position());
        aim->setLocalEulerAngles({aim->localEulerAngles().x, 0.f, 0.f});
    }
    return me->rotation().y == rotation.y;
}

// ---- navigation -----------------------------------------------------------------------------

bool AI::RandomPoint(eng::Vec3 center, float range, eng::Vec3& result) {
    // The bound of 30 tries ends the search where no mesh is near. On failure result is the zero
    // vector, and only the return value tells that apart from a found point.
    for (int i = 0; i < 30; ++i) {
        const eng::Vec3 candidate = center + eng::Random::insideUnitSphere() * range;
        nav::NavMeshHit h;
        if (nav::NavMesh::SamplePosition(candidate, &h, range, nav::kAllAreas)) {
            result = h.position;
            return true;
        }
    }
    result = eng::Vec3{};
    return false;
}

eng::Vec3 AI::GetRandomPositon() {
    eng::Vec3 p;
    if (RandomPoint(transform()->position(), randomPointRange, p)) return p;
    return eng::Vec3{};
}

eng::Vec3 AI::getNavMeshPath() {
    eng::Log::Info("random");
    return transform()->position() - transform()->forward() * 3.f;
}

// Does nothing while the agent is missing or off the mesh. Moving back switches off the agent's
// own turning, so that it does not turn the soldier towards his path while he retreats.
void AI::SetAgentPosition(eng::Vec3 position, bool isWalk, bool isBack) {
    nav::NavMeshAgent* a = agent.get();
    if (!a || !a->isOnNavMesh()) return;
    a->setEnabled(true);
    a->isStopped = false;
    a->updateRotation = !isBack;
    if (isWalk) WalkAnimation(true, isBack);
    else RunAnimation(true, isBack);
    a->SetDestination(position);
    // Anything short of a complete path, a partial one included, is replaced by a random
    // destination.
    if (a->pathStatus() != nav::NavMeshPathStatus::PathComplete) a->SetDestination(GetRandomPositon());
}

void AI::WalkAnimation(bool isWalk, bool isBack) {
    nav::NavMeshAgent* a = agent.get();
    if (isWalk) {
        if (a) a->speed = 1.5f;
        MoveDirection(1);
        ForwardSpeed(1.f);
        Move(0.f, isBack ? -1.f : 1.f);
    } else {
        MoveDirection(0);
        MoveState(0);
        Move(0.f, 0.f);
        if (a) a->isStopped = true;
    }
}

void AI::RunAnimation(bool isRun, bool isBack) {
    nav::NavMeshAgent* a = agent.get();
    if (isRun) {
        if (a) a->speed = 3.f;
        MoveDirection(1);
        ForwardSpeed(runSpeed);
        MoveState(1);
        Move(0.f, isBack ? -1.f : 1.f);
    } else {
        WalkAnimation(false, isBack);
    }
}

// Not a plain query: on arrival it also stops the agent and the movement animation. With a
// stopping distance of 1 the soldier has arrived below 1.5. Without a path the answer is false.
bool AI::IsReached() {
    nav::NavMeshAgent* a = agent.get();
    if (!a || !a->hasPath()) return false;
    if (a->remainingDistance() < a->stoppingDistance + 0.5f) {
        RunAnimation(false, false);
        return true;
    }
    return false;
}

// ---- damage ---------------------------------------------------------------------------------

void AI::ApplyDamage(DamageDetail& detail) {
    // A hit that lands after death must not report the kill or take a ragdoll a second time.
    if (isDied) return;
    currentHealth -= detail.damageValue;
    HealthText(detail.damageValue);
    if (currentHealth <= 0.f) {
        isDied = true;
        // Ends a pending weapon switch, a crouch and the floating number, which would otherwise go
        // on changing a soldier that is being given back.
        StopAllRoutines();
        if (audio::AudioSource* src = audioSource.get(); src && deathSound) src->PlayOneShot(deathSound);
        currentState = State::Death;

        eng::Transform* me = transform();
        eng::GameObject* ragdoll = nullptr;
        if (PoolingManager* pool = PoolingManager::Instance())
            ragdoll = pool->getPoolGameObject(PoolObjectType::EnemyRagdoll, me->position(), me->rotation());
        dead = ragdoll;
        if (ragdoll) {
            ++Enemy::counters().ragdolls;
            ragdoll->SetActive(true);
            if (auto* rs = ragdoll->GetComponent<RagdollSettings>()) {
                FillRandomList(2, rs->dropItemList);
                CompareBodyParts(rs->bodyParts);
                rs->UpdateTransform(me, detail.hitTransform.get(), detail.attackerTransfrom.get(), detail.isExplosion);
            }
        }
        // Has to come before the object is given back or destroyed, because it reads the position
        // and the weapon in hand.
        ReportDeath(detail);
        eng::Log::Info("Death");
        // A pool's copy goes back to it for the next wave; a soldier placed in the level goes.
        PoolingManager* pool = PoolingManager::Instance();
        if (pool && pool->Owns(PoolObjectType::Enemy, gameObject())) {
            backInPool_ = true;
            pool->GiveBack(gameObject());
        } else {
            eng::Destroy(gameObject());
        }
        return;
    }
    // With an alertDistance of 20, a hit taken 25 away from the player sets isHit, and one at 15
    // leaves it as it was.
    if (getPlayerDistance() > alertDistance) isHit = true;
    if (audio::AudioSource* src = audioSource.get(); src && hitSound) src->PlayOneShot(hitSound);
    OnHit();
}

void AI::ReportDeath(const DamageDetail& detail) {
    EnemyKilled kill;
    kill.enemy = gameObject();
    kill.attacker = detail.attackerTransfrom.get();
    kill.weaponKind = detail.hitWeaponType;
    kill.position = transform()->position();
    Weapon* w = currentWeapon.get();
    kill.isSniper = w && w->type == ::Corventa::AI::WeaponType::Sniper;
    kill.isGangster = isGangster;
    // First matching rule only: a hostage guard or a sniper during its mission counts for the
    // mission; an absent mission handler counts as no mission.
    Mission::IMissionReport* missions = Mission::IMissionReport::Find();
    const Mission::MissionType current = missions ? missions->CurrentMissionType() : Mission::MissionType::None;
    if (isGangster) {
        if (current == Mission::MissionType::HostageRescue) kill.mission = current;
    } else if (kill.isSniper && current == Mission::MissionType::SniperEnemy) {
        kill.mission = current;
    }
    // Without a handler current is None, so neither rule above sets a mission then. The mission is
    // updated before the level event goes out, and that event is raised for kills outside a
    // mission too.
    if (kill.mission != Mission::MissionType::None) missions->UpdateMission(kill.mission);
    LevelEvents::enemyKilled.Raise(kill);
}

void AI::HealthText(float value) {
    render::TextMesh3D* text = healthText.get();
    if (!text) return;
    eng::Transform* t = text->transform();
    // The resting place is recorded on the first hit, before the text has floated. Recording it
    // again in mid-float would let the number climb higher from hit to hit.
    if (!textPlaced_) {
        textPlaced_ = true;
        startPostion = t->localPosition();
        endPosition = t->localPosition() + t->up();
    }
    text->text = "-" + eng::fmt::Two(eng::mathf::RoundToInt(value));
    StartRoutine(FloatUpText());
}

// Takes about a second from startPostion to endPosition, since i grows by seconds: after 0.5 the
// number is halfway. The text is looked up again after each wait, as it may be gone by then.
eng::Routine AI::FloatUpText() {
    eng::Ref<render::TextMesh3D> text = healthText;
    if (!text) co_return;
    text->gameObject()->SetActive(true);
    float i = 0.f;
    while (i <= 1.f) {
        co_await eng::EndOfFrame{};
        render::TextMesh3D* tm = text.get();
        if (!tm) co_return;
        tm->transform()->setLocalPosition(eng::Vec3::Lerp(startPostion, endPosition, i));
        i += eng::Time::deltaTime();
    }
    co_await eng::NextFrame{};
    if (render::TextMesh3D* tm = text.get()) tm->gameObject()->SetActive(false);
}

std::vector<Generic::InventoryType> AI::getRandomList(int maxLenght) {
    std::vector<Generic::InventoryType> out;
    FillRandomList(maxLenght, out);
    return out;
}

// Draws different kinds at random. Asking for as many as the list holds, or more, logs an error
// but the draw goes on: with a list of A, A and B and maxLenght 3, two kinds are counted and out
// ends with A and B in either order.
void AI::FillRandomList(int maxLenght, std::vector<Generic::InventoryType>& out) {
    out.clear();
    if (maxLenght >= int(onDeathDropList.size()))
        eng::Log::Error("Update Death drop list or minimize your lenght");
    if (maxLenght <= 0 || onDeathDropList.empty()) return;
    // The draw can only find as many kinds as the list holds; asking for more would never end.
    size_t kinds = 0;
    for (size_t i = 0; i < onDeathDropList.size(); ++i)
        if (std::find(onDeathDropList.begin(), onDeathDropList.begin() + std::ptrdiff_t(i), onDeathDropList[i]) ==
            onDeathDropList.begin() + std::ptrdiff_t(i))
            ++kinds;
    const size_t want = std::min(size_t(maxLenght), kinds);
    // Repeats are thrown away and drawn again; a kind listed more than once is likelier to be
    // picked.
    while (out.size() < want) {
        Generic::InventoryType k = onDeathDropList[size_t(eng::Random::Range(0, int(onDeathDropList.size())))];
        if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
}

// Switches matching parts on and none off. It needs the soldier still active in the scene, since
// activeInHierarchy is false under an inactive parent, so it runs before he is given back.
void AI::CompareBodyParts(std::vector<eng::Ref<eng::GameObject>>& parts) {
    for (const eng::Ref<eng::GameObject>& mine : bodyParts) {
        eng::GameObject* m = mine.get();
        if (!m) continue;
        for (const eng::Ref<eng::GameObject>& other : parts) {
            eng::GameObject* o = other.get();
            if (o && o->name == m->name && m->activeInHierarchy()) o->SetActive(true);
        }
    }
}

}  // namespace Corventa::AI

namespace Corventa::AI {
Weapon* AI::getCurrentWeapon() const { return currentWeapon.get(); }
}  // namespace Corventa::AI
