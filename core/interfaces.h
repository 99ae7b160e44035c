#pragma once
// The seams between game modules, in the style of character::IHittable: a module calls through
// these and never knows the type behind them. Implementations live in the modules above core.
//   IPlayerDamage  damage to the player (enemy guns, grenades, rockets): FPSPlayer
//   IDialogService the level's popup dialog (player, missions, inventory, store): Dialog
//   ICoverPath     the cover-path start and moves (the hub's calls): InputControl
//   ICountdown     the HUD's decision countdown: RFPSUIController
#include "core/sprite.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace Corventa {

class IPlayerDamage {
public:
    virtual ~IPlayerDamage() = default;
    // `damage` in hit points; `attacker` may be null (falls, hazards).
    virtual void ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack) = 0;
    // The player has died (the die dialog ended).
    virtual bool PlayerIsDead() const = 0;
};

// The first IPlayerDamage on `go` or one of its parents, or null.
inline IPlayerDamage* FindPlayerDamage(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* d = t->gameObject()->GetComponent<IPlayerDamage>()) return d;
    return nullptr;
}

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // As Dialog::Show: every text but may be null (hides that part). Answers belong to the caller
    // that asked: a caller passes itself as `owner` and adds its handlers (methods of that same
    // object) to Yes() and No(); a later Show naming another owner drops the earlier owner's
    // handlers, so a dialog that replaces another never runs the first caller's answers.
    virtual void Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
                      const char* instruction, Sprite* image, bool fullScreen, eng::Object* owner) = 0;
    void Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
              const char* instruction, Sprite* image, bool fullScreen) {
        Show(title, positiveButtonText, negativeButtonText, instruction, image, fullScreen, nullptr);
    }
    // Hides the popup now showing.
    virtual void DeActive() = 0;
    // The object of the popup last shown (see Dialog::getActivePopup).
    virtual eng::GameObject* getActivePopup() = 0;
    // The process-wide button events (Dialog::YesButton and NoButton).
    virtual eng::Event<>& Yes() = 0;
    virtual eng::Event<>& No() = 0;

    // The level's dialog: the one registered while alive, else the first active one in the
    // loaded scene; null when there is none.
    static IDialogService* Instance();
    static IDialogService* Find() { return Instance(); }
    static void Register(eng::Component* dialog);
};

class ICoverPath {
public:
    virtual ~ICoverPath() = default;
    // Starts the path of a Cover level (once; refused outside one).
    virtual void StartPath() = 0;
    virtual void NextDestination() = 0;
};

class ICountdown {
public:
    virtual ~ICountdown() = default;
    virtual void StartTimer(float totalTime) = 0;  // seconds of game clock
    virtual void StopTimer() = 0;
    // Raised when the countdown reaches zero without having been stopped.
    virtual eng::Event<>& Ended() = 0;
};

// The live object behind a reference as interface I, without the referenced type's definition
// (the hub keeps references to classes of the modules above it). Null when empty or not an I.
template <class I, class T>
I* As(const eng::Ref<T>& r) {
    return dynamic_cast<I*>(eng::ObjectTable::Get(r.handle()));
}

// The component behind a reference, without the referenced type's definition.
template <class T>
eng::Component* AsComponent(const eng::Ref<T>& r) {
    return dynamic_cast<eng::Component*>(eng::ObjectTable::Get(r.handle()));
}

}  // namespace Corventa
