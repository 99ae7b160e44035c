#pragma once
// A door that opens and closes with the level's key, or is kicked open (and then stays open).
//
// The player entering the door's trigger (ShowButton(true)) with the key gets the HUD's action
// button (open or close icon); without it a "Don't have Key" dialog whose "OK" closes it and
// whose "Watch Video" grants nothing. Pressing the button plays the player's open (or kick)
// animation, waits, then turns the leaf from its closed to its open rotation (or back) in
// 1 / openSpeed seconds. With isRotatePlayer the player's view first turns to face `playerPos`:
// the look's own yaw and pitch are turned, so the look does not undo the turn in first person.
// Each turn ends when its time factor reaches 1 (a rotation read back as Euler angles need not
// equal the one written).
#include <boost/describe.hpp>

#include "core/sprite.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

class KeySystem : public eng::Component {
public:
    using System = void (*)(bool isUnlcok);
    static inline eng::Event<bool> Unlock;  // declared for listeners; nothing raises it

    bool isKey = false;
    eng::Ref<eng::GameObject> openRotationObj;
    eng::Vec3 openAngle{0, 90, 0};   // local Euler angles, degrees
    float openSpeed = 3.f;           // the leaf turns in 1 / openSpeed seconds
    eng::Vec3 startAngle{};
    float tempTime = 0.f;
    bool isOpen = false;
    bool openThroughKick = false;
    bool isRotatePlayer = false;
    eng::Ref<eng::Transform> playerPos;
    Corventa::Sprite* openSprite = nullptr;
    Corventa::Sprite* closeSprite = nullptr;
    float animationDelay = 0.5f;
    float animationKickDelay = 0.4f;
    eng::Ref<eng::Transform> playerTrans;
    bool buttonShown = false;        // the action button is ours while the player is here

    void ShowButton(bool isActive);
    void OnButtonClick();
    void WatchVideo();
    // "OK" of the no-key dialog: closes it.
    void DialogOk();
    void Open();
    void RFPS_PlayerRotate();

    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    BOOST_DESCRIBE_CLASS(KeySystem, (eng::Component),
                         (isKey, openRotationObj, openAngle, openSpeed, startAngle, tempTime, isOpen,
                          openThroughKick, isRotatePlayer, playerPos, openSprite, closeSprite, animationDelay,
                          animationKickDelay, playerTrans, OnButtonClick, WatchVideo, DialogOk, Open,
                          RFPS_PlayerRotate),
                         (), ())

private:
    eng::Routine AnimationDelay();
    eng::Routine OpenRotation();
    eng::Routine CloseRotation();
    eng::Routine RotatePlayer();
    eng::Routine Turn(eng::Vec3 from, eng::Vec3 to, bool opening);
    void DropDialogHandlers();
    eng::RoutineHandle move_;
    eng::RoutineHandle view_;
};
