/*
 * Fires an enemy's weapon, keeps its ammunition and flies the tracer it leaves. Fire is the way
 * in: it either spends a round through Shot or Throw, or ends the clip and refills it. Shot starts
 * DamageRoutine, which casts a ray and hurts the player after a short wait, while Throw starts
 * ThrowRoutine, which takes a grenade from the pool. BulletHandler moves the pooled tracer until
 * its timer or a trigger contact switches it off.
 */
#include "enemy/weapon.h"

#include "enemy/enemy.h"
#include "enemy/grenade.h"
#include "enemy/pooling_manager.h"
#include "platform/animation/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "core/game_controller.h"
#include "core/interfaces.h"

namespace Corventa::AI {

namespace {
constexpr int kPlayerLayer = 11;
constexpr float kGrenadeBlastDelay = 3.f;  // seconds, for every enemy throw
}  // namespace

void Weapon::OnEnable() {
    if (enabledOnce_) return;
    enabledOnce_ = true;
    enemy = GetComponentInParent<Enemy>();
    // Worked out on the first enable only, so a later change to range leaves the ray length alone;
    // a range of 20 gives 25.
    damageRange = float(range) + 5.f;
    // Unset in the data: the weapon's own source (else its soldier's) and its child "Muzzle".
    if (!audiosSources) audiosSources = GetComponentInParent<audio::AudioSource>();
    if (!muzzleFlash)
        if (eng::Transform* m = transform()->Find("Muzzle")) muzzleFlash = m->gameObject();
}

eng::Transform* Weapon::Muzzle() const {
    // Falls back to the weapon's own transform, so callers need no null check.
    if (eng::GameObject* m = muzzleFlash.get()) return m->transform();
    return transform();
}

void Weapon::Fire() {
    if (Corventa::GameController::FightHeld()) return;  // the briefing is up: nobody shoots yet
    const float now = eng::Time::time();
    if (!(now > currentTime)) return;
    // Set before the owner and ammunition checks, so a reload or weapon change also uses up an
    // interval. With fireRate 0.5, a call accepted at 10 s blocks others up to and including 10.5
    // s.
    currentTime = now + fireRate;
    Enemy* owner = enemy.get();
    if (!owner) {
        // A weapon never enabled yet (authored hidden) finds its owner on first use.
        owner = GetComponentInParent<Enemy>();
        enemy = owner;
        if (!owner) return;
    }

    if (maxBullet + bulletLeft <= 0) {
        owner->NextWeapon();
        eng::Log::Info("get Bullet");
        if (eng::GameObject* m = muzzleFlash.get()) m->SetActive(false);
        return;
    }

    // tempBullet ends a full clip and bulletLeft a short one. With 10 rounds and a clip of 10, ten
    // calls fire and the eleventh reloads; with infinityAmmo bulletLeft stays put and tempBullet
    // alone counts.
    if (bulletLeft > 0 && tempBullet < bulletPerClip) {
        ++tempBullet;
        if (!infinityAmmo) --bulletLeft;
        if (type == WeaponType::Grenade) Throw();
        else Shot();
        return;
    }

    // The clip is spent.
    tempBullet = 0;
    if (type == WeaponType::Grenade) {
        owner->currentState = State::SWITCH_WEAPON;
        owner->StartRoutine(owner->SelectWeapon(owner->prevWeapon));
    } else {
        Reload();
    }
    if (!infinityAmmo) {
        // The refill happens in this same call, not when the reload ends. With a clip of 10, a
        // reserve of 100 becomes 90; a reserve of 7 all goes into the clip and leaves 0.
        if (bulletPerClip < maxBullet) {
            maxBullet -= bulletPerClip;
            bulletLeft = bulletPerClip;
        } else {
            bulletLeft = maxBullet;
            maxBullet = 0;
        }
    }
}

void Weapon::Shot() {
    // Not checked for null, because Fire returns before this point when there is no owner.
    Enemy* owner = enemy.get();
    if (anim::Animator* a = animator.get()) a->SetTrigger("Fire");
    if (animtionIndex == 1) owner->SetUpperBodyLayer(1.f);
    owner->AnimatorAI::Fire();
    ++Enemy::counters().shotsFired;
    // A gun still holstered (its object hidden during a weapon change) deals no damage.
    if (gameObject()->activeInHierarchy()) StartRoutine(DamageRoutine());
    FireEffects(true);
}

void Weapon::FireEffects(bool isActive) {
    if (isActive) {
        PlaySound(fireSound);
        if (eng::GameObject* m = muzzleFlash.get()) {
            eng::Transform* mt = m->transform();
            if (PoolingManager* pool = PoolingManager::Instance()) {
                eng::GameObject* b = pool->getPoolGameObject(PoolObjectType::Bullet, mt->position(), mt->rotation());
                bullet = b;
                if (b) b->SetActive(true);
            }
        }
    }
    if (eng::GameObject* m = muzzleFlash.get()) m->SetActive(isActive);
}

eng::Routine Weapon::DamageRoutine() {
    Enemy* owner = enemy.get();
    eng::Transform* muzzle = Muzzle();
    if (owner) {
        // The muzzle takes the aim point's rotation, so the ray follows the owner's aim. Without a
        // muzzle object this turns the weapon itself.
        if (eng::Transform* aim = owner->aimPoint.get()) muzzle->setRotation(aim->rotation());
    }
    ray.origin = muzzle->position();
    ray.direction = muzzle->forward();
    phys::RaycastHit rh;
    if (!phys::Physics::Raycast(ray.origin, ray.direction, &rh, damageRange, hitLayers)) {
        // A miss clears only this flag; the point, distance and object of the last hit remain, so
        // test it before reading them.
        hit.hit = false;
        co_return;
    }
    eng::GameObject* struck = rh.gameObject();
    hit.hit = true;
    hit.point = rh.point;
    hit.distance = rh.distance;
    hit.gameObject = struck;
    eng::Log::Infof("hit gameobject :%s", struck ? struck->name.c_str() : "");
    const eng::Vec3 point = rh.point;
    eng::Ref<eng::GameObject> target = struck;
    // With fireRate 0.5 the damage lands 0.25 s after the ray. No second ray is cast, so moving
    // away in that time does not avoid it, but the target may be destroyed meanwhile and is looked
    // up again through its Ref.
    co_await eng::WaitSeconds(fireRate * 0.5f);

    eng::GameObject* go = target.get();
    if (!go || go->isDestroying() || go->layer != kPlayerLayer) co_return;
    IPlayerDamage* fps = go->GetComponent<IPlayerDamage>();
    if (!fps) co_return;
    eng::Log::Info("Damage Done :");
    fps->ApplyDamage(GetDamage(point), transform(), false);
}

float Weapon::GetDamage(eng::Vec3 hitPoint) {
    float distance = eng::Vec3::Distance(transform()->position(), hitPoint);
    // A hit at the muzzle itself would divide by zero.
    if (distance < 1e-3f) distance = 1e-3f;
    // Base damage 3 at 10 m gives a factor of 0.3 and 15 damage; at 50 m the result equals the
    // base.
    applyDamage = damage / distance;
    return applyDamage * 50.f;
}

void Weapon::Reload() {
    if (anim::Animator* a = animator.get()) a->SetTrigger("Reload");
    if (eng::GameObject* m = muzzleFlash.get()) m->SetActive(false);
    PlaySound(reloadSound);
    if (Enemy* owner = enemy.get()) owner->currentState = State::RELOAD;
}

void Weapon::Throw() {
    if (gameObject()->activeInHierarchy()) StartRoutine(ThrowRoutine());
    if (Enemy* owner = enemy.get()) owner->ThrowGrenade();
}

eng::Routine Weapon::ThrowRoutine() {
    co_await eng::WaitSeconds(0.2f);
    // Read after the wait, since either may have gone by then. The grenade starts at the muzzle
    // but faces the way the owner's body does.
    Enemy* owner = enemy.get();
    PoolingManager* pool = PoolingManager::Instance();
    if (!owner || !pool) co_return;
    eng::GameObject* g =
        pool->getPoolGameObject(PoolObjectType::Grenade, Muzzle()->position(), owner->transform()->rotation());
    grenadeObject = g;
    if (!g) co_return;
    if (Grenade* grenade = g->GetComponent<Grenade>()) {
        g->SetActive(true);
        Grenade::Blast blast;
        blast.damage = damage;
        blast.blastDelay = kGrenadeBlastDelay;
        blast.range = float(range);
        blast.blastLayers = hitLayers;
        // A grenade weapon's fireSound is handed over for the blast; Throw itself plays nothing.
        blast.blastAudio = fireSound;
        grenade->GrenadeBlast(blast);
        ++Enemy::counters().grenadesThrown;
    }
}

void Weapon::PlaySound(audio::AudioClip* clip) {
    audio::AudioSource* src = audiosSources.get();
    if (src && clip) src->PlayOneShot(clip);
}

// ---------------------------------------------------------------------------------------------

void BulletHandler::Start() { rb = GetComponent<phys::Rigidbody>(); }

void BulletHandler::OnEnable() {
    if (!rb) rb = GetComponent<phys::Rigidbody>();
    Invoke<&BulletHandler::Deactivate>("Deactivate", life);
}

void BulletHandler::OnDisable() {
    // A copy handed out again must not be switched off by its previous flight's timer.
    CancelInvoke("Deactivate");
}

// The speed test comes before the growth, so the last step can end above maxSpeed: from 20, with a
// factor of 1.5 and a maximum of 40, it goes to 30, then 45, and stays there.
void BulletHandler::FixedUpdate() {
    phys::Rigidbody* body = rb.get();
    if (!body) return;
    // Grows once per step while below the top speed; nothing resets it when the copy is reused.
    if (speed < maxSpeed) speed = speed * speedMult;
    body->velocity = transform()->forward() * speed;
}

void BulletHandler::OnTriggerEnter(eng::Collider* other) {
    // Switching off here also runs OnDisable, which cancels the life timer.
    gameObject()->SetActive(false);
    eng::GameObject* go = other ? other->gameObject() : nullptr;
    eng::Log::Infof("Collide with : %s", go ? go->name.c_str() : "");
}

void BulletHandler::Deactivate() { gameObject()->SetActive(false); }

}  // namespace Corventa::AI
