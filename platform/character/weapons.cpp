/*
 * Handles firing, reloading, switching and throwing for the player's weapons. WeaponSet::Update
 * turns held buttons into single presses and passes them to the current Weapon, which checks its
 * own state before acting. Shots are rays from the camera, launched projectiles or delayed melee
 * swings, and hits reach the game through IHittable. Timed steps run as coroutines, with the flags
 * reloading, meleeActive and switching blocking fire meanwhile. Recoil is added to the shared
 * LookState by Weapon and eased away by WeaponSet.
 */
#include "platform/character/weapons.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/hittable.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"

namespace character {

namespace {
// A short burst of sparks where a shot lands.
void ImpactBurst(eng::Vec3 at, eng::Vec3 normal) {
    if (!eng::World::Exists()) return;
    eng::GameObject* go = eng::World::Get().CreateObject("Impact");
    go->transform()->setPosition(at);
    // A zero normal gives no direction to face, so the sparks then point up.
    go->transform()->setRotation(eng::Quat::LookRotation(normal.SqrMagnitude() > 0.f ? normal : eng::Vec3::Up()));
    auto* p = go->AddComponent<render::ParticleBurst>();
    p->emissionRate = 8.f;
    p->lifetime = 0.35f;
    p->speed = 3.f;
    p->spreadAngle = 60.f;
    p->startSize = 0.06f;
    p->endSize = 0.01f;
    p->Play();
    eng::Destroy(go, 0.6f);
}

// A direction within `deg` degrees of `dir`.
eng::Vec3 Spread(eng::Vec3 dir, float deg) {
    if (deg <= 0.f) return dir;
    // The random point in the circle is read as degrees of yaw and pitch. With a spread of 2, the
    // point (0.5, -0.5) turns the shot by 1 degree of yaw and -1 of pitch, within the direction's
    // own frame.
    eng::Vec2 c = eng::Random::insideUnitCircle() * deg;
    eng::Quat q = eng::Quat::LookRotation(dir);
    return (q * eng::Quat::Euler(c.y, c.x, 0.f)) * eng::Vec3::Forward();
}
}  // namespace

// ---- Weapon ----

WeaponSet* Weapon::set() const { return GetComponentInParent<WeaponSet>(); }

void Weapon::PlayClip(audio::AudioClip* c) {
    if (!c) return;
    if (auto* src = GetComponentInParent<audio::AudioSource>()) src->PlayOneShot(c);
}

bool Weapon::CanFire() const {
    if (unarmed || reloading || meleeActive) return false;
    WeaponSet* s = set();
    if (s && s->switching) return false;
    // fireRate is the number of seconds between shots, so a larger value fires more slowly.
    return eng::Time::time() >= lastShotTime + fireRate;
}

// Returns true only when a shot leaves or a swing starts; an empty magazine gives false even
// though it clicks and may begin a reload.
bool Weapon::Fire() {
    if (!CanFire()) return false;
    float now = eng::Time::time();
    WeaponSet* s = set();
    if (isMelee()) {
        lastShotTime = now;
        shooting = true;
        PlayClip(fireSound);
        StartRoutine(MeleeRoutine());
        return true;
    }
    if (bulletsLeft <= 0) {
        // The dry click also counts against the fire interval, so holding the trigger does not
        // repeat the sound each frame.
        lastShotTime = now;
        PlayClip(emptySound);
        if (ammo > 0) Reload();
        return false;
    }
    --bulletsLeft;
    lastShotTime = now;
    shooting = true;
    ++shotsFired;
    PlayClip(fireSound);
    AimState* aim = s ? s->Aim() : nullptr;
    bool zoomedNow = aim && aim->zoomed;
    // Aiming halves the kick. It adds up over quick shots, while WeaponSet::Update pulls it back
    // towards zero.
    if (LookState* look = s ? s->Look() : nullptr) look->recoilY += zoomedNow ? recoil * 0.5f : recoil;
    if (eng::World::Exists())
        if (auto* model = eng::World::Get().FindObjectOfType<CharacterModel>()) model->Trigger("Fire");

    if (projectilePrefab) {
        CameraRig* rig = s ? s->rig.get() : nullptr;
        eng::Vec3 dir = rig ? rig->AimDirection() : transform()->forward();
        eng::Vec3 from = muzzle ? muzzle->position() : transform()->position() + dir * 0.8f;
        // In third person the camera is behind the player: start from the body, along the aim.
        if (rig && rig->thirdPerson && s->playerObj)
            from = s->playerObj->transform()->position() + eng::Vec3(0.f, 1.5f, 0.f) + dir * 0.9f;
        eng::GameObject* p = eng::World::Get().Instantiate(*projectilePrefab, from, eng::Quat::LookRotation(dir));
        if (auto* rb = p->GetComponent<phys::Rigidbody>()) rb->velocity = dir * projectileSpeed;
        // Raised after the velocity is set, so listeners receive a projectile already in motion.
        projectileFired.Raise(p, this);
        return true;
    }
    // All pellets together cost one round, and each gets its own spread and its own damage report.
    // A pellet count of zero still fires one.
    for (int i = 0; i < std::max(1, pellets); ++i) CastShot(zoomedNow ? zoomSpread : spread);
    return true;
}

void Weapon::CastShot(float spreadDeg) {
    WeaponSet* s = set();
    CameraRig* rig = s ? s->rig.get() : nullptr;
    // The ray starts at the camera, so shots land where the view points. In third person the range
    // therefore includes the stretch from the camera to the player.
    eng::Transform* cam = rig ? rig->transform() : transform();
    eng::Vec3 dir = Spread(cam->forward(), spreadDeg);
    phys::RaycastHit hit;
    if (!phys::Physics::Raycast(cam->position(), dir, &hit, range, hitMask, phys::Physics::QTI::Ignore)) return;
    ImpactBurst(hit.point, hit.normal);
    if (phys::Rigidbody* rb = hit.rigidbody())
        if (!rb->isKinematic) rb->AddForceAtPosition(dir * impactForce, hit.point, phys::ForceMode::Impulse);
    if (IHittable* h = FindHittable(hit.gameObject())) {
        h->OnWeaponHit(damage, cam, false, inventoryKind);
        if (AimState* aim = s ? s->Aim() : nullptr) aim->UpdateHitTime();
    }
}

eng::Routine Weapon::MeleeRoutine() {
    // Blocks another attack until the swing has landed or missed.
    meleeActive = true;
    co_await eng::WaitSeconds(meleeSwingDelay);
    // Looked up after the delay, so the strike follows the view as it is when the blow lands.
    WeaponSet* s = set();
    CameraRig* rig = s ? s->rig.get() : nullptr;
    eng::Transform* cam = rig ? rig->transform() : transform();
    eng::Vec3 from = cam->position();
    float reach = meleeRange;
    // The cast starts behind the player in third person, so the camera distance is added: a 2 m
    // reach becomes 4.6 m with the default 2.6 m zoom distance.
    if (rig && rig->thirdPerson) reach += rig->zoomDistance + rig->currentDistance;
    phys::RaycastHit hit;
    if (phys::Physics::SphereCast(from, 0.2f, cam->forward(), &hit, reach, hitMask, phys::Physics::QTI::Ignore)) {
        if (IHittable* h = FindHittable(hit.gameObject())) {
            AimState* aim = s ? s->Aim() : nullptr;
            // The game's aiming decides what counts as a strike from behind.
            const float dealt = aim && aim->canBackstab ? damage * backstabMultiplier : damage;
            h->OnWeaponHit(dealt, cam, false, inventoryKind);
            if (aim) aim->UpdateHitTime();
        }
        ImpactBurst(hit.point, hit.normal);
    }
    meleeActive = false;
}

bool Weapon::Reload() {
    // Refused while another reload runs, for weapons without a magazine, when the magazine is full
    // and when no spare rounds remain. True means the reload has begun, not that it is complete.
    if (reloading || unarmed || isMelee() || bulletsPerMag <= 0) return false;
    if (bulletsLeft >= bulletsPerMag || ammo <= 0) return false;
    StartRoutine(ReloadRoutine());
    return true;
}

eng::Routine Weapon::ReloadRoutine() {
    reloading = true;
    lastReloadFinished = false;
    shooting = false;
    PlayClip(reloadSound);
    if (eng::World::Exists())
        if (auto* model = eng::World::Get().FindObjectOfType<CharacterModel>()) model->Trigger("Reload");
    // Shell by shell when a reload step holds fewer rounds than the magazine.
    do {
        // A full reload waits reloadTime once; a partial one waits 35 percent of it per step, so 2
        // s becomes 0.7 s for each step.
        co_await eng::WaitSeconds(bulletsPerReload >= bulletsPerMag ? reloadTime : reloadTime * 0.35f);
        // The step is limited by its own size, the free room and the spare rounds. With a magazine
        // and step of 30, 12 loaded and 10 spare, n is 10, leaving 22 loaded and none spare, which
        // ends the loop. Taking at least one per step guarantees progress.
        int n = std::min({std::max(1, bulletsPerReload), bulletsPerMag - bulletsLeft, ammo});
        bulletsLeft += n;
        ammo -= n;
    } while (bulletsLeft < bulletsPerMag && ammo > 0);
    reloading = false;
    lastReloadFinished = true;
}

void Weapon::StopShooting() {
    shooting = false;
    if (WeaponSet* s = set())
        if (InputState* in = s->Input()) in->fireHold = false;
}

// Negative amounts take rounds away. The inner max keeps the upper bound from falling below zero,
// which std::clamp does not permit.
void Weapon::AddAmmo(int rounds) { ammo = std::clamp(ammo + rounds, 0, std::max(maxAmmo, 0)); }

// ---- WeaponSet ----

InputState* WeaponSet::Input() const {
    if (eng::Component* c = inputOwner_.get()) return dynamic_cast<InputState*>(c);
    return nullptr;
}
AimState* WeaponSet::Aim() const {
    if (eng::Component* c = aimOwner_.get()) return dynamic_cast<AimState*>(c);
    return nullptr;
}
LookState* WeaponSet::Look() const { return rig ? rig->Look() : nullptr; }
Walker* WeaponSet::walker() const { return playerObj ? playerObj->GetComponent<Walker>() : nullptr; }

std::vector<Weapon*> WeaponSet::Weapons() const { return gameObject()->GetComponentsInChildren<Weapon>(true); }

Weapon* WeaponSet::GetWeapon(int slot) const {
    // The first weapon found with the slot number wins; an unused number gives null, which callers
    // must check.
    for (Weapon* w : Weapons())
        if (w->slot == slot) return w;
    return nullptr;
}

void WeaponSet::Start() {
    // Order matters: the rig can supply the player, and the input and aim records are then
    // searched for from the player upwards.
    if (!rig) rig = GetComponentInParent<CameraRig>();
    if (!playerObj && rig) playerObj = rig->playerObj;
    if (!playerObj && eng::World::Exists())
        if (auto* w = eng::World::Get().FindObjectOfType<Walker>()) playerObj = w->gameObject();
    inputOwner_ = FindRecordOwner<InputState>(playerObj.get());
    aimOwner_ = FindRecordOwner<AimState>(playerObj.get());
    if (Weapon* w = GetWeapon(0)) w->haveWeapon = true;  // bare hands are always there
    // A starting slot that is empty or not owned falls back to slot 0.
    if (!Current() || !Current()->haveWeapon) currentWeapon = 0;
    ShowOnly(currentWeapon);
}

void WeaponSet::ShowOnly(int slot) {
    // In third person these meshes stay hidden, because CharacterModel puts its own copy in the
    // hand.
    bool third = rig && rig->thirdPerson;
    for (Weapon* w : Weapons()) {
        bool show = w->slot == slot && !third;
        for (render::MeshRenderer* r : w->gameObject()->GetComponentsInChildren<render::MeshRenderer>(true))
            r->setEnabled(show);
    }
}

bool WeaponSet::Select(int slot) {
    Weapon* w = GetWeapon(slot);
    if (!w || !w->haveWeapon) return false;
    // Choosing the weapon already in hand succeeds without a switch delay.
    if (slot == currentWeapon) return true;
    if (Weapon* cur = Current()) cur->StopShooting();
    currentWeapon = slot;
    // Without stopping the earlier delay, its end would clear the switching flag too soon after a
    // second quick change.
    if (switchRun_) StopRoutine(switchRun_);
    switchRun_ = StartRoutine(SwitchRoutine());
    ShowOnly(slot);
    return true;
}

eng::Routine WeaponSet::SwitchRoutine() {
    switching = true;
    co_await eng::WaitSeconds(switchTime);
    switching = false;
    switchRun_ = {};
}

void WeaponSet::SelectWeapon(int slot, int ammoRounds) {
    Weapon* w = GetWeapon(slot);
    if (!w) {
        eng::Log::Warning("WeaponSet: no weapon in slot " + std::to_string(slot));
        return;
    }
    // Grants the weapon as well as selecting it; rounds are added only to weapons that use them.
    w->haveWeapon = true;
    if (!w->isMelee() && !w->unarmed) w->AddAmmo(ammoRounds);
    Select(slot);
}

void WeaponSet::Cycle(int step) {
    // Owned weapons in turn; bare hands only when nothing else is owned.
    for (bool handsToo : {false, true})
        for (int i = 1; i <= 9; ++i) {
            // The double remainder wraps both ways over slots 0 to 8: from 8 a step of 1 gives 0,
            // and from 0 a step of -1 gives 8. The ninth try is the current slot itself, so a lone
            // weapon stays selected.
            int s = ((currentWeapon + step * i) % 9 + 9) % 9;
            Weapon* w = GetWeapon(s);
            if (!w || !w->haveWeapon || (w->unarmed && !handsToo)) continue;
            Select(s);
            return;
        }
}

void WeaponSet::SelectNext() { Cycle(1); }

void WeaponSet::SelectPrevious() { Cycle(-1); }

// The amount is added to the present count, so a negative one removes grenades.
void WeaponSet::SetGrenade(int amount) { grenades = std::clamp(grenades + amount, 0, maxGrenades); }

bool WeaponSet::ThrowGrenade() {
    if (grenades <= 0 || !eng::World::Exists()) return false;
    --grenades;
    eng::Transform* cam = rig ? rig->transform() : transform();
    eng::Vec3 dir = cam->forward();
    // Starts at chest height and a little ahead of the player; without a player it starts just
    // ahead of the camera.
    eng::Vec3 from = playerObj ? playerObj->transform()->position() + eng::Vec3(0.f, 1.5f, 0.f) + dir * 0.6f
                               : cam->position() + dir * 0.6f;
    eng::GameObject* g = eng::World::Get().CreateObject("PlayerGrenade");
    g->layer = 12;  // does not collide with the player's layer
    g->transform()->setPosition(from);
    auto* mr = g->AddComponent<render::MeshRenderer>();
    mr->mesh = "grenade";
    auto* col = g->AddComponent<phys::SphereCollider>();
    col->radius = 0.08f;
    auto* rb = g->AddComponent<phys::Rigidbody>();
    rb->mass = 0.4f;
    // The extra 2 m/s upward gives a level throw an arc.
    rb->velocity = dir * grenadeThrowForce + eng::Vec3(0.f, 2.f, 0.f);
    auto* tg = g->AddComponent<ThrownGrenade>();
    tg->fuse = grenadeFuse;
    tg->damage = grenadeDamage;
    tg->radius = grenadeRadius;
    tg->thrower = cam;
    if (eng::World::Exists())
        if (auto* model = eng::World::Get().FindObjectOfType<CharacterModel>()) model->Trigger("Throw");
    return true;
}

void WeaponSet::Update() {
    InputState* in = Input();
    if (!in) return;
    // Actions trigger on the change since last frame, so a held button acts once. The grenade is
    // the reverse and goes on release.
    bool next = in->selectNextPress && !lastNext_;
    bool prev = in->selectPrevPress && !lastPrev_;
    bool reload = in->reloadPress && !lastReload_;
    bool fireDown = in->fireHold && !lastFire_;
    bool grenadeUp = !in->grenadeHold && lastGrenade_;
    lastNext_ = in->selectNextPress;
    lastPrev_ = in->selectPrevPress;
    lastReload_ = in->reloadPress;
    lastFire_ = in->fireHold;
    lastGrenade_ = in->grenadeHold;

    if (next) SelectNext();
    if (prev) SelectPrevious();
    if (in->selectWeaponNumber >= 0) {
        Select(in->selectWeaponNumber);
        // Consumes the request; left in place, it would select the same slot again each frame.
        in->selectWeaponNumber = -1;
    }
    Weapon* w = Current();
    if (w && reload) w->Reload();
    Walker* walk = walker();
    bool sprinting = walk && walk->sprintActive;
    // Reads the hold again, because a switch above may have cleared it through StopShooting.
    // Automatic weapons call Fire throughout the hold and rely on CanFire for their pace; others
    // call it only on the frame of the press.
    if (w && in->fireHold && !sprinting && (w->automatic || fireDown)) w->Fire();
    if (w && !in->fireHold) w->shooting = false;
    if (grenadeUp) ThrowGrenade();

    // Recoil settles back.
    if (LookState* look = Look()) {
        float k = std::clamp(8.f * eng::Time::deltaTime(), 0.f, 1.f);
        // At 60 frames a second k is about 0.13, so a kick of 2 degrees falls to about 1.73 after
        // one frame.
        look->recoilY += (0.f - look->recoilY) * k;
        look->recoilX += (0.f - look->recoilX) * k;
    }
    // Repeated each frame so that a change between first and third person shows or hides the
    // weapon.
    ShowOnly(currentWeapon);
}

// ---- WeaponPivot ----

void WeaponPivot::LateUpdate() {
    auto* set = GetComponent<WeaponSet>();
    AimState* aim = set ? set->Aim() : nullptr;
    Walker* w = set ? set->walker() : nullptr;
    float dt = eng::Time::deltaTime();
    eng::Vec3 base = (aim && aim->zoomed) ? zoomPosition : hipPosition;
    float speed = w ? eng::Vec3(w->velocity.x, 0.f, w->velocity.z).Magnitude() : 0.f;
    // Full bob at 4 m/s, capped at one and a half times from 6 m/s up; aiming cuts it to a fifth.
    float amount = std::min(speed / 4.f, 1.5f) * (aim && aim->zoomed ? 0.2f : 1.f);
    phase_ += bobSpeed * dt * std::min(speed / 4.f, 1.5f);
    // The absolute sine lifts the weapon twice for each full sideways sway. Standing still makes
    // amount zero, so the weapon settles at its base position.
    eng::Vec3 bob(std::cos(phase_) * bobAmount * amount, std::fabs(std::sin(phase_)) * bobAmount * amount, 0.f);
    eng::Vec3 cur = transform()->localPosition();
    float k = std::clamp(12.f * dt, 0.f, 1.f);
    transform()->setLocalPosition(eng::Vec3::Lerp(cur, base + bob, k));
}

// ---- ThrownGrenade ----

void ThrownGrenade::Start() { StartRoutine(Fuse()); }

eng::Routine ThrownGrenade::Fuse() {
    co_await eng::WaitSeconds(fuse);
    eng::Vec3 at = transform()->position();
    std::vector<eng::Collider*> cols;
    phys::Physics::OverlapSphere(at, radius, cols, phys::Physics::kAllLayers, phys::Physics::QTI::Ignore);
    std::vector<IHittable*> done;
    for (eng::Collider* c : cols) {
        IHittable* h = FindHittable(c->gameObject());
        // A target with several colliders is hurt once, by the first of them in the list.
        if (!h || std::find(done.begin(), done.end(), h) != done.end()) continue;
        done.push_back(h);
        float d = eng::Vec3::Distance(at, c->ClosestPoint(at));
        // Damage falls in a line with distance to the collider's nearest point: at 2.5 m with a
        // radius of 5 it is half. A target at the very edge still takes a tenth.
        float dmg = damage * std::max(0.1f, 1.f - d / radius);
        h->OnWeaponHit(dmg, thrower.get(), true, 52);
    }
    if (auto* clip = eng::Assets::Get<audio::AudioClip>("explosion")) audio::AudioSource::PlayClipAtPoint(clip, at, 1.f);
    eng::GameObject* fx = eng::World::Get().CreateObject("GrenadeBlast");
    fx->transform()->setPosition(at);
    auto* p = fx->AddComponent<render::ParticleBurst>();
    p->emissionRate = 60.f;
    p->speed = 8.f;
    p->startSize = 0.5f;
    p->Play();
    eng::Destroy(fx, 1.5f);
    // Comes last, since the routine belongs to the object being destroyed and still needs its
    // fields above.
    eng::Destroy(gameObject());
}

}  // namespace character
