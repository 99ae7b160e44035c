// The animator: parameters, transitions, cross-fades, layers, hooks and events, and the
// controllers the game ships.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/animation/animator.h"
#include "platform/animation/register.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

using namespace eng;
using anim::Animator;
using anim::AnimatorController;
using json = nlohmann::json;

namespace {

// Frame counts in the tests follow from this step: 0.25 s is 15 steps, 0.5 s is 30 and a
// one-second clip loops every 60.
constexpr float kDt = 1.f / 60.f;

// Two clips of known length: "idle" (2.5 s loop) and "hit" (0.45 s one-shot).
const char* kBasic = R"({
  "parameters": [
    {"name": "Go", "type": "trigger"}, {"name": "Run", "type": "bool"},
    {"name": "Speed", "type": "float", "default": 0.5}, {"name": "State", "type": "int"}],
  "layers": [
    {"name": "Base", "default": "Idle",
     "states": [
       {"name": "Idle", "clip": "idle", "transitions": [
          {"to": "Hit", "conditions": [{"parameter": "Go"}], "duration": 0.5},
          {"to": "Walk", "conditions": [{"parameter": "Run", "mode": "true"}, {"parameter": "Speed", "mode": "greater", "value": 1}], "duration": 0}]},
       {"name": "Hit", "clip": "hit", "transitions": [{"to": "Idle", "exitTime": 1.0, "duration": 0}]},
       {"name": "Walk", "clip": "walk", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Run", "mode": "false"}], "duration": 0}]},
       {"name": "Loop", "clip": "walk", "events": [{"time": 0.5, "name": "Step"}]},
       {"name": "Pose", "clip": "aim_rifle"}]},
    {"name": "Arms", "weight": 0, "mask": ["UpperArm.L", "UpperArm.R"], "default": "Aim",
     "states": [{"name": "Aim", "clip": "aim_rifle"}]}]
})";

// Gives each test a fresh world and the kBasic controller, with the log captured so that warnings
// can be counted. A test builds a Figure, writes parameters and calls Step on the animator
// directly, which keeps the number of steps exact.
class AnimatorTest : public ::testing::Test {
protected:
    // Captured lines are cleared before the controller is parsed, so anything Warnings() counts
    // comes from this test, its parsing included.
    void SetUp() override {
        Time::Reset();
        anim::RegisterAnimationTypes();
        Log::SetCapture(true);
        Log::ClearCaptured();
        controller = Make(kBasic, "basic");
    }
    void TearDown() override { Log::SetCapture(false); }
    // Parses text under the given name, with name + ".json" as the file for error messages. The
    // fixture keeps ownership and hands out a raw pointer. Growing the vector moves the
    // unique_ptrs, not the controllers, so pointers from earlier calls stay valid.
    AnimatorController* Make(const char* text, const std::string& name) {
        owned.push_back(AnimatorController::Parse(json::parse(text), name, name + ".json"));
        return owned.back().get();
    }
    // A figure: root > Hips > Spine > Chest > UpperArm.L / UpperArm.R, Hips > UpperLeg.L.
    Animator* Figure(AnimatorController* c) {
        GameObject* root = world.CreateObject("Figure");
        GameObject* hips = world.CreateObject("Hips", root->transform());
        // The rest height of 1 matters: LayeredPoseIsThePoseMathOfItsLayers expects the clip's
        // hips offset to be added to it.
        hips->transform()->setLocalPosition({0, 1, 0});
        GameObject* spine = world.CreateObject("Spine", hips->transform());
        GameObject* chest = world.CreateObject("Chest", spine->transform());
        world.CreateObject("UpperArm.L", chest->transform());
        world.CreateObject("UpperArm.R", chest->transform());
        world.CreateObject("UpperLeg.L", hips->transform());
        Animator* a = root->AddComponent<Animator>();
        a->controller = c;
        return a;
    }
    Transform* BoneOf(Animator* a, const char* path) { return a->transform()->Find(path); }
    void Steps(Animator* a, int n) {
        for (int i = 0; i < n; ++i) a->Step(kDt);
    }
    // Counts captured lines that contain text. A line holding it twice still counts once, so a
    // result of 1 means the message was logged a single time.
    int Warnings(std::string_view text) {
        int n = 0;
        for (auto& l : Log::Captured()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    World world;
    std::vector<std::unique_ptr<AnimatorController>> owned;
    AnimatorController* controller = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    Animator* a = Figure(controller);
    a->SetTrigger("Go");
    EXPECT_TRUE(a->GetBool("Go"));
    a->Step(kDt);
    // The fade lasts 0.5 s, so after one step Hit is still the next state, not the current one.
    // The trigger is already spent at the start of the fade.
    EXPECT_EQ(a->GetNextStateInfo().name, "Hit");
    EXPECT_FALSE(a->GetBool("Go"));
    // Sixty steps are 1 s. Even played one after the other, the fade and Hit take 0.5 + 0.45 =
    // 0.95 s, so Idle must be back by then.
    Steps(a, 60);  // fade 0.5 s, then Hit (0.45 s) returns to Idle by exit time
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Idle");
    // Another second in Idle would show a trigger that had been left set, because Idle would then
    // start a new fade to Hit.
    Steps(a, 60);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Idle");  // no second trip without a new trigger
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionCanUseIt) {
    Animator* a = Figure(controller);
    // Walk leaves for Idle as soon as Run is false, so Run has to be true before Play or the
    // figure would not stay in Walk for the ten steps.
    a->SetBool("Run", true);
    a->Play("Walk");
    a->SetTrigger("Go");  // Walk has no transition on Go
    Steps(a, 10);
    EXPECT_TRUE(a->GetBool("Go"));
    a->SetBool("Run", false);
    a->Step(kDt);  // Walk -> Idle
    a->Step(kDt);  // Idle -> Hit uses the waiting trigger
    EXPECT_EQ(a->GetNextStateInfo().name, "Hit");
    EXPECT_FALSE(a->GetBool("Go"));
    a->ResetTrigger("Go");
}

// The transition from Idle to Walk needs both Run and Speed above 1. Its duration is 0, so once
// both hold, Walk is the current state after that same step and no next state needs to be looked
// at.
TEST_F(AnimatorTest, AllConditionsMustHold) {
    Animator* a = Figure(controller);
    a->SetBool("Run", true);
    a->Step(kDt);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Idle");  // Speed 0.5 is not above 1
    a->SetFloat("Speed", 2.f);
    a->Step(kDt);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Walk");
}

// Steps skip the transition checks whose parameters and states have not changed since they last
// found nothing: every change must still be seen on the step after it, however long it was quiet.
TEST_F(AnimatorTest, TransitionsSeeEveryChangeAfterQuietSteps) {
    AnimatorController* c = Make(R"({
      "parameters": [{"name": "Aim", "type": "bool"}, {"name": "Run", "type": "bool"},
                     {"name": "Speed", "type": "float"}],
      "layers": [{"name": "Base", "default": "Idle",
        "anyState": [{"to": "Pose", "conditions": [{"parameter": "Aim", "mode": "true"}], "duration": 0}],
        "states": [
          {"name": "Idle", "clip": "idle", "transitions": [
             {"to": "Walk", "duration": 0, "conditions": [{"parameter": "Run", "mode": "true"},
                                                          {"parameter": "Speed", "mode": "greater", "value": 1}]}]},
          {"name": "Walk", "clip": "walk"},
          {"name": "Pose", "clip": "aim_rifle"}]}]
    })", "quiet");
    // Each run prepares a figure and ends on the change under test without stepping. The loop
    // below then gives exactly one step, so a change noticed a step late fails the case.
    struct Case {
        const char* what;
        std::function<void(Animator*)> run;
        const char* state;  // after run and one more step
    } cases[] = {
        {"a float over its threshold", [&](Animator* a) {
             // Run alone does not satisfy the transition, so the checks find nothing for thirty
             // steps. The write to Speed is then the sole change that can wake them.
             a->SetBool("Run", true);
             Steps(a, 30);
             a->SetFloat("Speed", 2.f);
         }, "Walk"},
        {"a change made while fading away, back in the state", [&](Animator* a) {
             // Idle's check last failed before Speed changed, and the change comes while the
             // figure is fading to Walk. On returning to Idle, that old failure must not be
             // reused, since Run and Speed now both hold.
             a->SetBool("Run", true);
             Steps(a, 5);
             a->CrossFadeInFixedTime("Walk", 1.f);
             Steps(a, 5);
             a->SetFloat("Speed", 2.f);
             a->Play("Idle");
         }, "Walk"},
        {"an any-state transition that its own state held back", [&](Animator* a) {
             // Aim takes the figure to Pose at once, and the any-state transition then rests
             // because its target is already current. Play("Idle") changes no parameter, so the
             // change of state alone must bring the check back.
             a->SetBool("Aim", true);
             Steps(a, 10);
             a->Play("Idle");
         }, "Pose"},
        {"the same value written again", [&](Animator* a) {
             // Neither write makes the conditions hold: Run was already true and Speed 0 is not
             // above 1. A check that runs again for them must still find nothing.
             a->SetBool("Run", true);
             Steps(a, 10);
             a->SetBool("Run", true);
             a->SetFloat("Speed", 0.f);
         }, "Idle"},
    };
    for (const Case& k : cases) {
        Animator* a = Figure(c);
        k.run(a);
        a->Step(kDt);
        EXPECT_EQ(a->GetCurrentStateInfo().name, k.state) << k.what;
    }
    // A damped float creeping over the threshold: the switch comes on the first step after it.
    Animator* a = Figure(c);
    a->SetBool("Run", true);
    // over is the first iteration in which the damped Speed is above 1, walked the first in which
    // Walk is current. Both start at -1, so a threshold never reached within 120 iterations fails
    // the checks below.
    int over = -1, walked = -1;
    for (int i = 0; i < 120 && walked < 0; ++i) {
        // Speed is written before the step in the same iteration, so a switch without delay gives
        // walked equal to over.
        a->SetFloat("Speed", 3.f, 0.5f, kDt);
        if (over < 0 && a->GetFloat("Speed") > 1.f) over = i;
        a->Step(kDt);
        if (a->GetCurrentStateInfo().name == "Walk") walked = i;
    }
    // Requires several steps below the threshold first; without them the test would not cover a
    // check that had gone quiet.
    EXPECT_GT(over, 5);
    EXPECT_EQ(walked, over);
}

TEST_F(AnimatorTest, CrossFadeTimes) {
    // frames is the number of steps until the fade ends: 0.25 s at 60 steps a second is 15, and
    // 0.5 s is 30. A fade of length 0 is over inside the call, before any step.
    struct Case { bool fixed; float amount; int frames; };
    // Idle is 2.5 s long: a normalized 0.2 is 0.5 s.
    for (Case c : {Case{true, 0.25f, 15}, Case{false, 0.2f, 30}, Case{true, 0.f, 0}}) {
        Animator* a = Figure(controller);
        a->SetBool("Run", true);  // so Walk stays
        if (c.fixed) a->CrossFadeInFixedTime("Walk", c.amount);
        else a->CrossFade("Walk", c.amount);
        int n = 0;
        // The limit turns a fade that never ends into a failed count instead of a hang.
        while (a->IsInTransition() && n < 1000) {
            EXPECT_EQ(a->GetNextStateInfo().name, "Walk");
            a->Step(kDt);
            ++n;
        }
        EXPECT_EQ(n, c.frames) << c.fixed << " " << c.amount;
        EXPECT_EQ(a->GetCurrentStateInfo().name, "Walk");
        EXPECT_TRUE(a->IsPlaying("Walk"));
    }
}

TEST_F(AnimatorTest, CrossFadeBlendsThePose) {
    Animator* a = Figure(controller);
    Transform* arm = BoneOf(a, "Hips/Spine/Chest/UpperArm.R");
    a->Play("Pose");  // holds the arm still
    a->Step(kDt);
    Quat pose = arm->localRotation();
    a->Play("Idle");
    a->Step(kDt);
    Quat idle = arm->localRotation();
    float full = Quat::Angle(pose, idle);
    // The checks below allow errors of 2 and 3 degrees, so the two poses must lie well apart for a
    // halfway rotation to be told from either end.
    ASSERT_GT(full, 25.f);
    a->CrossFadeInFixedTime("Pose", 0.5f);
    a->speed = 0.f;  // a held clock holds the fade too
    // If the fade ran on at speed 0, five of its 30 steps would turn the arm by a sixth of the
    // way. With more than 25 degrees between the poses that is over 4 degrees, outside the
    // tolerance of 2.
    Steps(a, 5);
    EXPECT_NEAR(Quat::Angle(arm->localRotation(), idle), 0.f, 2.f);
    a->speed = 1.f;
    Steps(a, 15);  // halfway
    EXPECT_NEAR(Quat::Angle(arm->localRotation(), pose), full / 2.f, 3.f);
    // Steps 16 to 30 finish the fade. The match is exact, not near, because Idle must have no
    // share left in the pose.
    Steps(a, 15);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(Quat::Angle(arm->localRotation(), pose), 0.f);
}

// The Arms layer starts at weight 0, so the first step shows the base layer alone. Going to weight
// 1 and then 0.5 gives the full turn of a masked arm bone and a rotation about halfway along it.
TEST_F(AnimatorTest, LayerWeightBlendsOnlyItsBones) {
    Animator* a = Figure(controller);
    Transform* arm = BoneOf(a, "Hips/Spine/Chest/UpperArm.R");
    a->Step(kDt);
    Quat base = arm->localRotation();
    a->SetLayerWeight(1, 1.f);
    a->Step(kDt);
    Quat full = arm->localRotation();
    a->SetLayerWeight(1, 0.5f);
    a->Step(kDt);
    Quat half = arm->localRotation();
    EXPECT_GT(Quat::Angle(base, full), 25.f);  // the aim raises the arm
    EXPECT_NEAR(Quat::Angle(base, half), Quat::Angle(base, full) / 2.f, 2.f);
    // Weights are clamped to at most 1, so 7 reads back as 1.
    a->SetLayerWeight(1, 7.f);
    EXPECT_EQ(a->GetLayerWeight(1), 1.f);
    EXPECT_EQ(a->layerCount(), 2);
    // The valid layers are 0 and 1. Two writes to layer 5 leave one warning between them, so a
    // game that writes each frame does not flood the log.
    a->SetLayerWeight(5, 1.f);
    a->SetLayerWeight(5, 1.f);
    EXPECT_EQ(Warnings("no layer 5"), 1);
}

TEST_F(AnimatorTest, ParametersChangeWhatTheFigureDoes) {
    Animator* a = Figure(controller);
    Transform* leg = BoneOf(a, "Hips/UpperLeg.L");
    Steps(a, 20);
    Quat idle = leg->localRotation();
    // Both conditions of Idle's transition to Walk now hold and its duration is 0. Fifteen steps
    // then play a quarter of the one-second walk, enough to swing the leg away from its idle
    // rotation.
    a->SetBool("Run", true);
    a->SetFloat("Speed", 3.f);
    Steps(a, 15);
    EXPECT_GT(Quat::Angle(idle, leg->localRotation()), 5.f);
}

// Hooks on one state run in the order they were added. Enter runs when the fade towards the state
// starts and exit when the state is left; a hook tied to an owner ends with that owner.
TEST_F(AnimatorTest, StateHooksRunOnEnterAndExit) {
    Animator* a = Figure(controller);
    std::vector<std::string> calls;
    a->AddStateHook("Hit", [&] { calls.push_back("enter"); }, [&] { calls.push_back("exit"); });
    GameObject* owner = world.CreateObject("Owner");
    a->AddStateHook("Hit", [&] { calls.push_back("owned"); }, nullptr, owner);
    a->SetTrigger("Go");
    a->Step(kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "owned"}));  // at the start of the fade
    world.Destroy(owner);
    // The world takes a step after Destroy, before the animator goes on, so that the removal of
    // the owner has been carried out.
    world.Step(kDt);
    // Two seconds cover the rest of the fade and Hit's return to Idle. The exact list then shows a
    // single exit call, and that the hook with a null exit added nothing.
    Steps(a, 120);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "owned", "exit"}));
    a->SetTrigger("Go");
    a->Step(kDt);
    // The owned hook was added second, so if it were still registered, "owned" would be the last
    // entry.
    EXPECT_EQ(calls.back(), "enter");  // the destroyed owner's hook is gone
}

TEST_F(AnimatorTest, EventsFireAtTheirTimeEveryLoop) {
    Animator* a = Figure(controller);
    a->Play("Loop");  // the walk, 1 s long
    std::vector<int> frames;
    // Declared outside the loop because the event callback captures it by reference and records
    // the step it fires in.
    int frame = 0;
    a->AddEvent("Loop", 0.25f, [&] { frames.push_back(frame); });
    int steps = 0;
    a->AddEventListener("Step", [&] { ++steps; });
    for (frame = 1; frame <= 150; ++frame) a->Step(kDt);
    // A quarter of the one-second clip is step 15, and each further loop adds 60: 15, 75, 135. The
    // loop above counts up to and including 150 because the third "Step" event, at 2.5 s, falls
    // exactly there.
    EXPECT_EQ(frames, (std::vector<int>{15, 75, 135}));
    EXPECT_EQ(steps, 3);  // at 0.5 s, 1.5 s and 2.5 s (the last frame)
}

// An event at time 0 lies on the edge of the first step's time span. It must be neither missed nor
// raised twice, once by Play and again by Step.
TEST_F(AnimatorTest, EventAtTimeZeroFiresOnEntry) {
    Animator* a = Figure(controller);
    int n = 0;
    a->AddEvent("Hit", 0.f, [&] { ++n; });
    a->Play("Hit");
    a->Step(kDt);
    EXPECT_EQ(n, 1);
}

namespace {
// Its Step method has the same name as the event authored on the Loop state, and that shared name
// is all that links them: the test adds no listener.
class Receiver : public Component {
public:
    int presses = 0;
    void Step() { ++presses; }
    // Step stands in the list of described public members, which is what lets a method be found by
    // its name at run time.
    BOOST_DESCRIBE_CLASS(Receiver, (eng::Component), (Step), (), ())
};
}  // namespace

TEST_F(AnimatorTest, AuthoredEventReachesAMethodOfThatName) {
    Registry::RegisterComponent<Receiver>("AnimatorTestReceiver");
    Animator* a = Figure(controller);
    auto* r = a->gameObject()->AddComponent<Receiver>();
    a->Play("Loop");
    // Forty steps pass the event at 0.5 s (step 30) and stop well before its next turn at 1.5 s
    // (step 90), so exactly one press is due.
    Steps(a, 40);
    EXPECT_EQ(r->presses, 1);
}

TEST_F(AnimatorTest, UnknownParameterWarnsOnceAndChangesNothing) {
    Animator* a = Figure(controller);
    a->SetBool("Nope", true);
    a->SetBool("Nope", true);
    a->SetFloat("Nope", 1.f);
    // Reading an unknown parameter gives false. With the two SetBool calls and the SetFloat that
    // makes four uses of "Nope", and the log still holds one warning.
    EXPECT_FALSE(a->GetBool("Nope"));
    EXPECT_EQ(Warnings("controller \"basic\" has no parameter \"Nope\""), 1);
    // A second animator with the same controller does not repeat it.
    Figure(controller)->SetTrigger("Nope");
    // The warning is counted per controller and parameter name, not per animator or per setter: a
    // new animator using SetTrigger adds none.
    EXPECT_EQ(Warnings("\"Nope\""), 1);
    // Writing the wrong kind warns once too and leaves the value.
    a->SetFloat("Run", 1.f);
    a->SetFloat("Run", 1.f);
    EXPECT_FALSE(a->GetBool("Run"));
    EXPECT_EQ(Warnings("\"Run\" of controller \"basic\" is a bool, not a float"), 1);
    a->CrossFade("Nowhere", 0.1f);
    EXPECT_EQ(Warnings("no state \"Nowhere\""), 1);
}

TEST_F(AnimatorTest, DampedFloatApproachesTheTarget) {
    Animator* a = Figure(controller);
    // The plain two-argument write sets the value at once, so the damping starts from 0 and not
    // from the default of 0.5.
    a->SetFloat("Speed", 0.f);
    float prev = 0;
    for (int i = 0; i < 24; ++i) {  // 0.4 s
        // No Step is called in this test. Each damped write advances the value itself by the kDt
        // it is given, so calling it twice in a frame would move it twice as far in time.
        a->SetFloat("Speed", 1.f, 0.4f, kDt);
        float v = a->GetFloat("Speed");
        EXPECT_GE(v, prev);
        prev = v;
    }
    // After 24 writes one whole damping time of 0.4 s has gone by. The bounds rule out both a
    // value that jumps to the target and one that hardly moves.
    EXPECT_GT(prev, 0.3f);
    EXPECT_LT(prev, 0.95f);
    // A further 5 s, over twelve damping times, must bring the value to within 0.001 of the
    // target.
    for (int i = 0; i < 300; ++i) a->SetFloat("Speed", 1.f, 0.4f, kDt);
    EXPECT_NEAR(a->GetFloat("Speed"), 1.f, 1e-3f);
}

// Parameter writes, Play and Step all accept an animator without a controller. They share one
// warning, and the current state's name is the empty string.
TEST_F(AnimatorTest, NoControllerWarnsOnceAndDoesNothing) {
    GameObject* go = world.CreateObject("Bare");
    Animator* a = go->AddComponent<Animator>();
    a->SetBool("Run", true);
    a->SetTrigger("Jump");
    a->Play("Idle");
    a->Step(kDt);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "");
    EXPECT_EQ(Warnings("has no controller"), 1);
}

TEST_F(AnimatorTest, BrokenControllersAreRefusedNamingFileAndProblem) {
    struct Case { const char* text; const char* problem; };
    // Each text is paired with words its error must contain. The two parameter cases also have an
    // empty layers list, yet must report the parameter, which fixes the order: parameters are
    // checked before the list of layers.
    const Case cases[] = {
        {R"({"layers": []})", "no layers"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": "moonwalk"}]}]})", "unknown clip \"moonwalk\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "transitions": [{"to": "Z", "exitTime": 1}]}]}]})",
         "unknown state \"Z\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
         "no conditions and no exitTime"},
        {R"({"parameters": [{"name": "P", "type": "bool"}], "layers": [{"name": "B", "states": [{"name": "A",
            "transitions": [{"to": "A", "conditions": [{"parameter": "Q"}]}]}]}]})", "unknown parameter \"Q\""},
        {R"({"parameters": [{"name": "P", "type": "bool"}], "layers": [{"name": "B", "states": [{"name": "A",
            "transitions": [{"to": "A", "conditions": [{"parameter": "P", "mode": "greater", "value": 1}]}]}]}]})",
         "which is not a number"},
        {R"({"parameters": [{"name": "P", "type": "vector"}], "layers": []})", "unknown type \"vector\""},
        {R"({"parameters": [{"name": "P", "type": "int"}, {"name": "P", "type": "int"}], "layers": []})", "defined twice"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "transtions": []}]}]})", "unknown key \"transtions\""},
        {R"({"layers": [{"name": "B", "mask": ["Tail"], "states": [{"name": "A"}]}]})", "unknown bone \"Tail\""},
        {R"({"layers": [{"name": "B", "default": "Z", "states": [{"name": "A"}]}]})", "default state \"Z\""},
    };
    for (const Case& c : cases) {
        try {
            AnimatorController::Parse(json::parse(c.text), "bad", "content/animators/bad.json");
            // Reached when Parse returns normally. Just ContentError is caught below, so an
            // exception of another type also fails the test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ContentError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("content/animators/bad.json"), std::string::npos) << m;
            EXPECT_NE(m.find(c.problem), std::string::npos) << m;
        }
    }
}

// Parse throws on bad content, while asking Assets for a file that is not there gives null and a
// log line with its path. Callers of Get therefore have to test the result.
TEST_F(AnimatorTest, UnreadableControllerFileIsAnErrorNamingIt) {
    Assets::Clear();
    anim::RegisterAnimationTypes();
    EXPECT_EQ(Assets::Get<AnimatorController>("no_such_controller"), nullptr);
    EXPECT_TRUE(Log::Seen("animators/no_such_controller.json"));
}

// ---- the pose written to the bones ----

namespace {
// A base that blends and cross-fades, an override layer over the chest and arms, an additive
// lean on the spine and chest at half weight.
const char* kLayered = R"({
  "parameters": [{"name": "Speed", "type": "float", "default": 1.5}],
  "layers": [
    {"name": "Base", "states": [
       {"name": "Idle", "clip": "idle"},
       {"name": "Move", "blend": {"parameter": "Speed", "clips": [
          {"clip": "idle", "threshold": 0}, {"clip": "walk", "threshold": 1}, {"clip": "run", "threshold": 2}]}}]},
    {"name": "Arms", "weight": 1, "mask": ["Chest", "UpperArm.L", "UpperArm.R"],
     "states": [{"name": "Aim", "clip": "arms_rifle"}]},
    {"name": "Lean", "weight": 0.5, "blending": "additive", "mask": ["Spine", "Chest"],
     "states": [{"name": "Lean", "clip": "cover_lean_left"}]}]
})";

// Samples one clip at normalized time u into an empty pose, so the mask of the result holds just
// what this clip drives.
anim::Pose ClipPose(const char* clip, float u) {
    anim::Pose p;
    Assets::Get<anim::AnimationClip>(clip)->Sample(u, p);
    return p;
}
// Builds a pose mask in which bit n stands for the bone with index n.
uint32_t Bits(std::initializer_list<anim::Bone> bones) {
    uint32_t m = 0;
    for (anim::Bone b : bones) m |= 1u << int(b);
    return m;
}
}  // namespace

// Recomputes the expected pose from the clips with the Pose functions, at the times the animator
// reports, and compares it with the rotations found on the bones. A change to the layer order, the
// masks or the blend weights shows up here as an angle.
TEST_F(AnimatorTest, LayeredPoseIsThePoseMathOfItsLayers) {
    Animator* a = Figure(Make(kLayered, "layered"));
    Steps(a, 30);
    a->CrossFadeInFixedTime("Move", 0.5f, 0);
    Steps(a, 12);  // 0.2 s of 0.5: the fade is at 0.4
    ASSERT_TRUE(a->IsInTransition(0));
    // Keeps the phase within one loop: a normalized time of 1.3 becomes 0.3.
    auto wrap = [](float t) { return t - std::floor(t); };
    float idleT = wrap(a->GetCurrentStateInfo(0).normalizedTime), moveT = wrap(a->GetNextStateInfo(0).normalizedTime);
    float armsT = wrap(a->GetCurrentStateInfo(1).normalizedTime), leanT = wrap(a->GetCurrentStateInfo(2).normalizedTime);

    using B = anim::Bone;
    // Speed 1.5 lies between the thresholds 1 (walk) and 2 (run), so the share of run is (1.5 - 1)
    // / (2 - 1) = 0.5 and idle has none. Both clips are sampled at the same phase.
    anim::Pose move = anim::Pose::Mix(ClipPose("walk", moveT), ClipPose("run", moveT), 0.5f);  // Speed 1.5
    anim::Pose base = anim::Pose::Mix(ClipPose("idle", idleT), move, 0.4f);
    anim::Pose arms = ClipPose("arms_rifle", armsT);
    // The layer's mask cuts away whatever else the clip drives; otherwise the override at weight 1
    // would replace those base rotations too.
    arms.mask &= Bits({B::Chest, B::UpperArmL, B::UpperArmR});
    anim::Pose lean = ClipPose("cover_lean_left", leanT);
    lean.mask &= Bits({B::Spine, B::Chest});
    // Order matters from here on. The base goes in first, the arms replace their three bones, and
    // the lean is applied to the result, so Chest ends up with the arms rotation turned by the
    // lean.
    anim::Pose want;
    want.BlendOver(base, 1.f);
    want.BlendOver(arms, 1.f);
    // An additive layer multiplies instead of replacing. Its rotation is first scaled by the
    // weight, as a Slerp from identity to 0.5, and then applied on the right of what the lower
    // layers gave.
    for (int i = 0; i < anim::kBoneCount; ++i)
        if (lean.Has(i)) want.rot[size_t(i)] = want.rot[size_t(i)] * Quat::Slerp(Quat{}, lean.rot[size_t(i)], 0.5f);

    const std::pair<const char*, B> bones[] = {{"Hips", B::Hips},
                                               {"Hips/Spine", B::Spine},
                                               {"Hips/Spine/Chest", B::Chest},
                                               {"Hips/Spine/Chest/UpperArm.L", B::UpperArmL},
                                               {"Hips/Spine/Chest/UpperArm.R", B::UpperArmR},
                                               {"Hips/UpperLeg.L", B::UpperLegL}};
    for (auto [path, bone] : bones) {
        SCOPED_TRACE(path);
        // A bone that no layer drives is expected at identity, the rotation Figure leaves it with.
        Quat w = want.Has(int(bone)) ? want.rot[size_t(bone)] : Quat{};
        EXPECT_NEAR(Quat::Angle(BoneOf(a, path)->localRotation(), w), 0.f, 0.05f);
    }
    Vec3 hips = BoneOf(a, "Hips")->localPosition();
    EXPECT_NEAR(hips.y, 1.f + want.hipsOffset.y, 1e-4f);
}

TEST_F(AnimatorTest, OnlyBonesThatChangeAreWritten) {
    // Writing a bone bumps its version, which makes physics re-sync the colliders riding it.
    Animator* a = Figure(controller);
    const char* paths[] = {"Hips", "Hips/Spine", "Hips/Spine/Chest", "Hips/Spine/Chest/UpperArm.L",
                           "Hips/Spine/Chest/UpperArm.R", "Hips/UpperLeg.L"};
    // Takes the version of each listed bone, so comparing two results tells whether any of them
    // was written in between.
    auto versions = [&] {
        std::vector<uint32_t> v;
        for (const char* p : paths) v.push_back(BoneOf(a, p)->version());
        return v;
    };
    a->Play("Pose");  // aim_rifle: every key held; the rest of the figure at rest
    // The first steps may still write the pose. The versions are read after two of them, and the
    // next thirty must leave the numbers alone.
    Steps(a, 2);
    auto still = versions();
    Steps(a, 30);
    EXPECT_EQ(versions(), still);

    // Moved by someone else: put back on the next step.
    Transform* arm = BoneOf(a, "Hips/Spine/Chest/UpperArm.R");
    Quat held = arm->localRotation();
    // The animator's own pose is the same as before, so comparing it with the previous pose would
    // not reveal this. The changed bone itself has to be noticed.
    arm->setLocalRotation(Quat::Euler(0, 0, 45));
    a->Step(kDt);
    EXPECT_EQ(Quat::Angle(arm->localRotation(), held), 0.f);

    a->Play("Loop");  // the walk moves the legs every frame
    Transform* leg = BoneOf(a, "Hips/UpperLeg.L");
    for (int i = 0; i < 10; ++i) {
        uint32_t before = leg->version();
        a->Step(kDt);
        // Exactly one more: a moving bone is written once a step, not once per layer or per
        // blended clip.
        EXPECT_EQ(leg->version(), before + 1);
    }
}

TEST_F(AnimatorTest, AWarmAnimatorStepsWithoutAllocating) {
    Animator* a = Figure(Make(kLayered, "layered"));
    int events = 0;
    a->AddEvent("Idle", 0.1f, [&] { ++events; });
    auto run = [&] {  // cross-fades both ways, blend weights moving
        for (int i = 0; i < 240; ++i) {
            // Fades start every 40 steps, to Move at 0, 80 and 160 and to Idle at 40, 120 and 200.
            // Each lasts 18 steps, so it is over before the next begins.
            if (i % 40 == 0) a->CrossFadeInFixedTime(i % 80 ? "Idle" : "Move", 0.3f, 0);
            // Speed climbs from 0.5 to 1.95 over 30 steps and drops back, which takes the blend
            // across the walk threshold at 1 and uses both clip pairs.
            a->SetFloat("Speed", 0.5f + float(i % 30) * 0.05f);
            a->Step(kDt);
        }
    };
    run();  // warm: scratch buffers grow once
    uint64_t before = AllocCounter::Allocations();
    // The same work as the warm-up, so buffers that grew there are already large enough and the
    // count must not rise at all.
    run();
    EXPECT_EQ(AllocCounter::Allocations() - before, 0u);
    // Makes sure the event callback really ran, so that raising events is part of the load.
    EXPECT_GT(events, 0);
}

TEST_F(AnimatorTest, FarFromTheViewPosesAreWrittenLessOftenButEventsStayOnTime) {
    struct Case {
        float metres;
        // At 5 m each of the 8 frames writes a pose, at 30 m every second one and at 60 m every
        // fourth.
        int posedFrames;  // of 8 world frames
    } cases[] = {{5.f, 8}, {30.f, 4}, {60.f, 2}};
    for (const Case& c : cases) {
        Animator* a = Figure(controller);
        a->transform()->setPosition({c.metres, 0, 0});
        a->Play("Loop");  // the walk moves the legs every frame
        int fired = 0, firedAt = -1;
        a->AddEvent("Loop", 0.25f, [&] { ++fired; firedAt = int(Time::frameCount()); });
        // The view point is static, shared by all animators, which is why each case clears it
        // again at the end.
        Animator::SetViewPoint({0, 0, 0});
        world.Step(kDt);  // the first pose after binding is always written
        Transform* leg = BoneOf(a, "Hips/UpperLeg.L");
        int posed = 0;
        for (int i = 0; i < 8; ++i) {
            uint32_t before = leg->version();
            world.Step(kDt);
            posed += leg->version() != before ? 1 : 0;
        }
        EXPECT_EQ(posed, c.posedFrames) << c.metres << " m";
        // Driven directly, every step writes.
        uint32_t before = leg->version();
        // This direct call also moves the clip on by kDt without advancing the world's frame,
        // which the expected event frame below has to take into account.
        a->Step(kDt);
        EXPECT_NE(leg->version(), before) << c.metres << " m";
        // The event at a quarter of the second-long walk comes on its frame wherever the figure is.
        const uint64_t start = Time::frameCount();
        while (Time::frameCount() < start + 20) world.Step(kDt);
        EXPECT_EQ(fired, 1) << c.metres << " m";
        // At start the clip has had 10 steps: one world step, the eight counted ones and the
        // direct one. The event is due on step 15, so five frames later, at start - 10 + 15.
        // Thirty steps in all end before its next turn at 75.
        EXPECT_EQ(firedAt, int(start - 10 + 15)) << c.metres << " m";
        Animator::ClearViewPoint();
        // Removes the figure, with a world step to carry it out, so that the next distance is
        // measured on a world of its own.
        Destroy(a->gameObject());
        world.Step(kDt);
    }
}
