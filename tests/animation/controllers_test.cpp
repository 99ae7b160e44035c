// Every shipped controller loads and offers every parameter, layer and state the game writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/animation/animator.h"
#include "platform/animation/register.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

using namespace eng;
using anim::Animator;
using anim::AnimatorController;
using json = nlohmann::json;

namespace {

// Selects which setter and getter EveryParameterTheGameWritesExists uses for a parameter, so the
// kind listed must match the type in the controller or the call logs a warning.
enum Kind { Float, Int, Bool, Trigger };
struct Param { Kind kind; const char* name; };
// What the game asks of one controller. A parameter or state that the game starts to write belongs
// in the table below, so that a controller lacking it fails here and not during play.
struct Expect {
    const char* controller;
    std::vector<Param> params;
    // A lower bound, since layers are addressed by index: the player's highest index is 5, so it
    // needs at least 6. Extra layers are accepted.
    int minLayers;
    std::vector<const char*> states;  // cross-faded to by name
};

// The table is built on the first call and shared by reference afterwards.
const std::vector<Expect>& Expected() {
    static const std::vector<Expect> e = {
        {"player",
         {{Bool, "Run"}, {Bool, "Cover"}, {Bool, "KS"}, {Trigger, "Jump"}, {Trigger, "LeftRight"},
          {Trigger, "Victory"}, {Int, "MoveState"},
          // the character model's driver
          {Float, "Speed"}, {Float, "Strafe"}, {Bool, "Grounded"}, {Int, "WeaponSlot"}, {Bool, "Aiming"},
          {Trigger, "Fire"}},
         6,  // 3 cover overlay, 4 full body, 5 upper body
         {"PickItem", "OpenDoor", "DrinkWater", "KickDoor", "Die"}},
        {"enemy_soldier",
         {{Float, "StrafeAmt"}, {Float, "MoveX"}, {Float, "MoveY"}, {Int, "MoveState"}, {Int, "MoveDir"},
          {Float, "ForwardSpeed"}, {Int, "ProneTransition"}, {Float, "SwimBlend"}, {Bool, "ShotgunAnim"},
          {Bool, "RPG"}, {Bool, "OffhandMeleeBash"}, {Int, "ArmsState"}, {Trigger, "Pull"}, {Trigger, "Throw"},
          {Trigger, "Fire"}, {Int, "WeaponType"}, {Trigger, "EquipWeapon"}, {Trigger, "OnHit"}},
         3, {}},
        {"scripted_soldier",
         {{Bool, "Run"}, {Bool, "Shoot"}, {Bool, "Reload"}, {Bool, "Ground"}, {Trigger, "Hit"}, {Float, "Type"}},
         3, {}},
        {"hostage", {{Bool, "IsRescue"}, {Float, "Blend"}, {Trigger, "Run"}}, 1, {}},
        {"zombie", {{Float, "Speed"}, {Trigger, "Attack"}, {Trigger, "Hit"}, {Bool, "Dead"}}, 1, {}},
        {"sky_diver", {{Bool, "Jump"}, {Bool, "Parachute"}, {Float, "X"}, {Float, "Y"}, {Bool, "Ground"}}, 1, {}},
        {"passenger", {{Trigger, "Run"}}, 1, {}},
        {"bomb_planter", {{Bool, "startBombPlant"}, {Trigger, "throwBomb"}}, 1, {}},
        {"enemy_weapon", {{Trigger, "Fire"}, {Trigger, "Reload"}}, 1, {}},
    };
    return e;
}

class ShippedControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Assets::Clear();
        anim::RegisterAnimationTypes();
        Log::SetCapture(true);
        Log::ClearCaptured();
        // The log's totals are compared with these starting values, not with zero, so messages
        // from earlier tests in the same run do not count.
        warningsBefore = Log::Warnings();
        errorsBefore = Log::Errors();
    }
    void TearDown() override { Log::SetCapture(false); }
    World world;
    int warningsBefore = 0, errorsBefore = 0;
};

}  // namespace

TEST_F(ShippedControllersTest, EveryFileInTheFolderLoads) {
    int n = 0;
    for (auto& f : std::filesystem::directory_iterator(Content::Path("animators"))) {
        if (f.path().extension() != ".json") continue;
        ++n;
        std::string name = f.path().stem().string();
        // Load is called directly because it reports a bad file by throwing, which names the
        // failing controller while the loop goes on to the rest.
        EXPECT_NO_THROW(AnimatorController::Load(name)) << name;
    }
    // An empty folder would let the loop pass without loading anything. There must be at least one
    // file for each entry in the table.
    EXPECT_GE(n, int(Expected().size()));
}

TEST_F(ShippedControllersTest, EveryParameterTheGameWritesExists) {
    for (const Expect& e : Expected()) {
        SCOPED_TRACE(e.controller);
        auto* c = Assets::Get<AnimatorController>(e.controller);
        ASSERT_TRUE(c);
        GameObject* go = world.CreateObject(e.controller);
        auto* a = go->AddComponent<Animator>();
        a->controller = c;
        EXPECT_GE(a->layerCount(), e.minLayers);
        // Full weight on each layer makes them all take part in the pose during the run below.
        for (int l = 0; l < a->layerCount(); ++l) a->SetLayerWeight(l, 1.f);
        // The game's receivers for authored events (the bomb model's key presses, the zombie hit).
        for (auto& layer : c->layers)
            for (auto& st : layer.states)
                for (auto& ev : st.events) a->AddEventListener(ev.name, [] {});
        // Nothing is checked in this loop. A missing name or a wrong kind leaves a line in the
        // captured log, and the end of the test turns each such line into a failure.
        for (const Param& p : e.params) {
            switch (p.kind) {
            case Float: a->SetFloat(p.name, 1.f); a->GetFloat(p.name); break;
            case Int: a->SetInteger(p.name, 2); a->GetInteger(p.name); break;
            case Bool: a->SetBool(p.name, true); a->GetBool(p.name); break;
            // Setting again after the reset leaves the trigger pending, so the steps below run
            // with it.
            case Trigger: a->SetTrigger(p.name); a->ResetTrigger(p.name); a->SetTrigger(p.name); break;
            }
        }
        // The fades are requested back to back with no step between them, so the machine also has
        // to cope with a fade replaced by the next one.
        for (const char* s : e.states) a->CrossFadeInFixedTime(s, 0.1f);
        // Run a while with everything set: the machine must stay valid.
        for (int i = 0; i < 120; ++i) a->Step(1.f / 60.f);
        EXPECT_NE(a->GetCurrentStateInfo().name, "");
    }
    // Prints the text of each captured line as its own failure; the two totals below would give
    // just a number.
    for (auto& line : Log::Captured()) ADD_FAILURE() << line;
    EXPECT_EQ(Log::Warnings(), warningsBefore);
    EXPECT_EQ(Log::Errors(), errorsBefore);
}

TEST_F(ShippedControllersTest, BombPlanterTypesOneKeyPerPressEvent) {
    auto* a = world.CreateObject("Planter")->AddComponent<Animator>();
    a->controller = Assets::Get<AnimatorController>("bomb_planter");
    int presses = 0;
    a->AddEventListener("BombButtonPress", [&] { ++presses; });
    a->SetBool("startBombPlant", true);
    // Fifty-one steps are 0.85 s of planting, within which at least three presses must arrive.
    for (int i = 0; i < 51; ++i) a->Step(1.f / 60.f);  // the planting takes 51 frames
    EXPECT_GE(presses, 3);
    // The planting flag is cleared before the trigger is set, so on the next step the throw is the
    // only request standing.
    a->SetBool("startBombPlant", false);
    a->SetTrigger("throwBomb");
    a->Step(1.f / 60.f);
    EXPECT_TRUE(a->IsPlaying("Throw"));
    // Taken once Throw is playing. Sixty more steps, a full second, must not add to it.
    int typed = presses;
    for (int i = 0; i < 60; ++i) a->Step(1.f / 60.f);
    EXPECT_EQ(presses, typed);  // no typing while throwing or kneeling
}

TEST_F(ShippedControllersTest, ZombieAttackRaisesItsEventOnce) {
    auto* a = world.CreateObject("Zombie")->AddComponent<Animator>();
    a->controller = Assets::Get<AnimatorController>("zombie");
    int hits = 0;
    a->AddEventListener("ZombieAttack", [&] { ++hits; });
    a->SetTrigger("Attack");
    // Two seconds are enough for the attack to end and Locomotion to return. The count stays at
    // one, so a single trigger gives a single hit.
    for (int i = 0; i < 120; ++i) a->Step(1.f / 60.f);
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(a->IsPlaying("Locomotion"));
}

TEST_F(ShippedControllersTest, PlayerDrinkStateHookShowsAndHidesTheBottle) {
    auto* a = world.CreateObject("Player")->AddComponent<Animator>();
    a->controller = Assets::Get<AnimatorController>("player");
    bool shown = false;
    // Enter and exit hooks as a pair keep the flag in step with the state, whatever causes the
    // state to end.
    a->AddStateHook("DrinkWater", [&] { shown = true; }, [&] { shown = false; });
    a->CrossFade("DrinkWater", 0.1f);
    a->Step(1.f / 60.f);
    EXPECT_TRUE(shown);
    // Nothing is requested during these 3 s, so the controller itself has to leave DrinkWater for
    // the exit hook to run.
    for (int i = 0; i < 180; ++i) a->Step(1.f / 60.f);
    EXPECT_FALSE(shown);
}

TEST_F(ShippedControllersTest, SceneDataNamesTheControllerAsset) {
    GameObject* go = world.CreateObject("Hostage");
    auto* a = go->AddComponent<Animator>();
    const TypeInfo* ti = Registry::Of<Animator>();
    ASSERT_TRUE(ti);
    LoadContext ctx;
    ctx.file = "scene.json";
    // The controller is given by asset name, and reading the fields turns "hostage" into a pointer
    // to the loaded controller; speed is copied as a plain number.
    Registry::ReadFields(*ti, a, json{{"controller", "hostage"}, {"speed", 1.5}}, ctx);
    ASSERT_TRUE(a->controller);
    EXPECT_EQ(a->controller->name, "hostage");
    EXPECT_EQ(a->speed, 1.5f);
    EXPECT_TRUE(a->HasParameter("IsRescue"));
    // A name with no file makes ReadFields throw, with the name in the message, where Assets::Get
    // would just return null. A typing error in a scene therefore stops the load.
    try {
        Registry::ReadFields(*ti, a, json{{"controller", "no_such_controller"}}, ctx);
        ADD_FAILURE() << "accepted a missing controller";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_controller"), std::string::npos) << e.what();
    }
    // Discards whatever the failed lookup has logged, as that failure was provoked on purpose.
    Log::ClearCaptured();
}
