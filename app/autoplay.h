#pragma once
// The autopilot: plays the loaded level as a player would, through the controls only. It presses
// the HUD's widgets and moves the virtual axes (the UI event system's scripted pointers and
// input's virtual axes): closes the start briefing, turns the view with drags on the aim area,
// walks with the stick, fires at enemies it can see, reloads and answers dialogs, until the
// level ends. It reads where enemies and spawn markers are to decide where to look and walk, as
// a player reads the screen, but never changes game state itself.
//
// Tick() once per frame before the world steps. The same seed and frame step give the same run.
// In the menu scenes it presses the way into play ("Play"); after a level ends it presses the
// panel's replay button a few seconds later (soak runs keep playing).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace eng { class GameObject; class Transform; }

namespace app {

class Autopilot {
public:
    Autopilot();
    ~Autopilot();

    void Tick();
    // result: "completed", "failed" or "running" (the last finished level's, else running);
    // kills, killTarget, survivalTime (whole game seconds in the level), levels played. The
    // reference stays valid for the autopilot's life (callers may iterate it in place).
    const nlohmann::json& Report() const;

private:
    void Menu();
    // The menu's first-start prompts (consent, the start gift): answered as a player would, so
    // the buttons under them can be pressed. True when it pressed one this frame.
    bool AnswerMenuPrompts();
    void Level();
    bool AnswerDialog();
    bool CloseBriefing();
    void Fight();
    bool Inventory();  // app/autoplay_inventory.cpp: pickups and medkits when hurt
    void Look(float yawErr, float pitchErr);
    void ReleaseLook();
    void SetFire(bool down);
    void Walk(float forward, float strafe);
    void ReleaseAll();
    bool FindAimPoint();
    bool Click(eng::GameObject* go);
    bool VisibleFromCamera(eng::Vec3 point, eng::Transform* target) const;
    // Missions (autoplay_missions.cpp): true when it played this frame.
    struct MissionState;
    bool PlayMissions();
    bool WalkTo(eng::Vec3 goal, float arrive);
    void Hold(const std::string& path, bool down);
    std::shared_ptr<MissionState> mission_;
    // Cover paths (autoplay_cover.cpp): true when it played this frame.
    struct CoverState;
    bool PlayCover();
    std::shared_ptr<CoverState> cover_;
    bool standStill_ = false;  // the level moves the player: Fight never walks
    float fightRange_ = 1e9f;  // metres: enemies further away are not worth the ammunition
    // Sky dive (autoplay_skydive.cpp): true while the diver is in play.
    bool PlaySkyDive();

    mutable nlohmann::json report_;
    std::string result_ = "running";
    int kills_ = 0, killTarget_ = 0;
    int survival_ = 0;
    int completed_ = 0, failed_ = 0;
    uint64_t ticks_ = 0;
    uint64_t endTick_ = 0;       // when the current level ended (0: not ended)
    bool levelOver_ = false;
    uint64_t nextClick_ = 0;     // spacing between widget presses
    uint64_t nextReload_ = 0;
    // The aim drag: one scripted pointer held on the aim area and moved each frame.
    int pointerId_ = 1700;
    bool pointerDown_ = false;
    eng::Vec2 pointerHome_{};
    eng::Vec2 pointerAt_{};
    bool aimPointKnown_ = false;
    bool firing_ = false;
    uint64_t firePressTick_ = 0;
    std::string fireButton_, reloadButton_;
    uint64_t lastSeenTick_ = 0;  // last frame a target was visible
    float lastYawErr_ = 0.f;
    uint64_t stuckSince_ = 0;
    eng::Vec3 lastPos_{};
    int strafeSign_ = 1;
};

}  // namespace app
