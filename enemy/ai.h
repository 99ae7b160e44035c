#pragma once
// The base behaviour of every enemy soldier: start-up, the small weapon inventory and the timed
// weapon selection, crouching, cover choice, perception, navigation helpers and the damage entry
// point with everything that happens at death (ragdoll, drop, the mission report and the
// EnemyKilled level event, the floating damage number). The state machines live in Enemy, which derives from this.
#include <limits>
#include <vector>

#include <boost/describe.hpp>

#include "core/backstab.h"
#include "core/enums.h"
#include "enemy/animator_ai.h"
#include "enemy/damage_detail.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/audio/audio.h"
#include "platform/render/components.h"

namespace nav { class NavMeshAgent; }
namespace phys { class CapsuleCollider; class Rigidbody; }

namespace Corventa::AI {

class Weapon;
class RagdollSettings;

// A spot enemies may take cover at (on objects of the cover layers).
class CoverPoint : public eng::Component {
public:
    bool inCover = false;  // an enemy is on its way here
    BOOST_DESCRIBE_CLASS(CoverPoint, (), (inCover), (), ())
};

// The last detection ray and what it hit.
struct AIRay {
    eng::Vec3 origin;
    eng::Vec3 direction;
};
struct AIHit {
    bool hit = false;
    eng::Vec3 point;
    float distance = 0.f;
    eng::Ref<eng::GameObject> gameObject;
};

class AI : public AnimatorAI, public IBackstabTarget {
public:
    using State = ::Corventa::AI::State;

    // Behind: the attacker is more than 90 degrees off the soldier's facing.
    bool CanBeBackstabbed(eng::Vec3 attacker) const override {
        if (isDied || currentHealth <= 0.f) return false;
        eng::Vec3 to = attacker - transform()->position();
        to.y = 0;
        return eng::Vec3::Dot(transform()->forward(), to.Normalized()) < 0.f;
    }
    using Behaviour = ::Corventa::AI::Behaviour;

    Behaviour currentBehavior = Behaviour::StationaryAttack;
    State currentState = State::None;  // the scene value is the state the enemy starts in
    ::Corventa::AI::WeaponType startWeapon = ::Corventa::AI::WeaponType::Knife;
    eng::Ref<eng::Transform> player;   // set by Enemy at start
    eng::Ref<eng::Transform> aimPoint; // detection rays start here and the guns fire along it
    float runSpeed = 2.f;              // 0.2..2, the "ForwardSpeed" value while running
    float randomPointRange = 10.f;     // 5..50 m, radius of random navigation points
    eng::Ref<Weapon> GrenadeWeapon;
    eng::Ref<Weapon> knifeWeapon;
    std::vector<eng::Ref<Weapon>> heavyWeapons;  // the guns, in preference order
    bool hasknife = false;
    bool hasGrenade = false;
    eng::Ref<nav::NavMeshAgent> agent;
    float alertDistance = 10.f;        // replaced by the equipped weapon's range
    static constexpr float weaponSwitchTime = 1.5f;  // seconds
    static constexpr float weaponReloadTime = 2.f;   // seconds
    eng::Ref<Weapon> currentWeapon;
    eng::Ref<Weapon> prevWeapon;
    float playerDistance = 0.f;
    eng::Ref<phys::CapsuleCollider> capsuleCollider;
    eng::Ref<phys::Rigidbody> rb;
    eng::Ref<audio::AudioSource> audioSource;
    bool isCrouch = false;
    eng::Quat rotation;
    float colliderHeightValue = 0.f;
    float agentOffsetValue = 0.f;
    bool useGrenadeInCover = false;
    float coverTime = 2.f;             // 1..10 s crouched in cover (stationary machine)
    int coverLayerMask = 0;            // layers searched for cover points
    AIHit hit;
    AIRay ray;
    float currentHealth = 100.f;       // 50..1000
    eng::Ref<render::TextMesh3D> healthText;  // the floating damage number; may be unset
    audio::AudioClip* hitSound = nullptr;
    audio::AudioClip* deathSound = nullptr;
    std::vector<Generic::InventoryType> onDeathDropList;
    std::vector<eng::Ref<eng::GameObject>> bodyParts;  // visible parts the ragdoll mirrors by name
    bool isGangster = false;           // counts for the hostage-rescue mission
    eng::Vec3 startPostion;
    eng::Vec3 endPosition;
    eng::Ref<eng::GameObject> dead;    // the ragdoll taken at death
    bool isHit = false;                // damaged from beyond the alert range
    bool isDied = false;

    // --- start-up ---
    void Start() override;
    // A soldier the pool handed out again after its death: everything a life changes is put
    // back as it was at its first start (see ResetForNextLife), and the start-up runs again on
    // the next frame, as a new copy's Start would.
    void OnEnable() override;
    // Lives before this one (0 for a copy's first): a pool's soldier handed out again is new.
    int lives() const { return lives_; }
    virtual void StartAI() = 0;

    // --- weapons and posture ---
    eng::Routine SelectWeapon(eng::Ref<Weapon> _currentWeapon);
    void NextWeapon();
    void PrevWeapon();
    void ReloadWeapon();
    void SelectGrenade();
    void SelectKnife();
    void Crouch(bool _crouch);

    // --- cover and perception ---
    CoverPoint* GetCoverPoint();
    float getPlayerDistance();
    bool IsAimed();
    bool IsDetectEnemy();
    bool IsAlert() { return getPlayerDistance() <= alertDistance; }
    void Aim();
    // Fires the current weapon (the animator's Fire() keeps its own name).
    void FireCurrentWeapon();

    // --- navigation ---
    bool RandomPoint(eng::Vec3 center, float range, eng::Vec3& result);
    eng::Vec3 GetRandomPositon();
    eng::Vec3 getNavMeshPath();
    void SetAgentPosition(eng::Vec3 position, bool isWalk, bool isBack);
    void WalkAnimation(bool isWalk, bool isBack);
    void RunAnimation(bool isRun, bool isBack);
    bool IsReached();

    // --- damage ---
    void ApplyDamage(DamageDetail& detail);
    void HealthText(float value);
    std::vector<Generic::InventoryType> getRandomList(int maxLenght);
    // The same draw into `out` (cleared first), keeping its room: a death takes nothing from the heap.
    void FillRandomList(int maxLenght, std::vector<Generic::InventoryType>& out);
    void CompareBodyParts(std::vector<eng::Ref<eng::GameObject>>& parts);

    bool getIsCrouch() const { return isCrouch; }
    float getAlertDistance() const { return alertDistance; }
    Weapon* getCurrentWeapon() const;

    BOOST_DESCRIBE_CLASS(AI, (AnimatorAI),
                         (currentBehavior, currentState, startWeapon, player, aimPoint, runSpeed,
                          randomPointRange, GrenadeWeapon, knifeWeapon, heavyWeapons, hasknife, hasGrenade,
                          alertDistance, currentWeapon, prevWeapon, playerDistance, isCrouch, useGrenadeInCover,
                          coverTime, coverLayerMask, currentHealth, healthText, hitSound, deathSound,
                          onDeathDropList, bodyParts, isGangster, isHit, isDied, NextWeapon, PrevWeapon,
                          ReloadWeapon, SelectGrenade, SelectKnife, Aim, FireCurrentWeapon),
                         (), ())

protected:
    // Starts a weapon selection; selections may overlap.
    void Select(Weapon* w);

private:
    eng::Vec3 PlayerPositionOr(eng::Vec3 fallback) const;
    eng::Routine CrouchTransition(bool crouch);
    eng::Routine FloatUpText();
    void ReportDeath(const DamageDetail& detail);
    // Keeps what a life changes, at the first start; puts it back before the next life.
    void KeepAuthored();
    void ResetForNextLife();
    eng::Routine StartNextLife();

    struct AuthoredWeapon {
        eng::Ref<Weapon> weapon;
        int bulletLeft = 0;
        int maxBullet = 0;
        bool active = false;
    };
    struct Authored {
        bool kept = false;
        State state = State::None;
        float health = 0.f;
        float alertDistance = 0.f;
        bool useGrenadeInCover = false;
        float agentSpeed = 0.f;
        bool agentEnabled = true;
        bool agentUpdateRotation = true;
        bool healthTextActive = false;
        std::vector<AuthoredWeapon> weapons;
    } authored_;
    int lives_ = 0;
    bool backInPool_ = false;  // died and went back to the pool; the next activation is a new life

    eng::RoutineHandle crouchRoutine_;
    bool textPlaced_ = false;
};

}  // namespace Corventa::AI
