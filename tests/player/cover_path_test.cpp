// The cover path: the run from point to point, peeks, the victory at the last point, and the
// requests the machine must ignore.
#include <algorithm>

#include "player_range.h"

#include <cmath>

#include "core/mini_map_marker.h"
#include "core/rfps_sound_controller.h"
#include "platform/animation/animator.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "player/cover_point.h"

using Corventa::Generic::Cover;
using Corventa::Generic::PathType;
using Corventa::Generic::PlayerState;
using testing_support::PlayerRangeTest;

class CoverPathTest : public PlayerRangeTest {
protected:
    // The buttons are bare objects, hidden at the start, so that ButtonsShown() turning true
    // proves the path itself showed them.
    void Configure() override {
        world->AddSystem(std::make_unique<nav::NavigationSystem>());
        hub->pathType = PathType::Cover;
        hud->leftCoverButton = world->CreateObject("LeftCover");
        hud->rightCoverButton = world->CreateObject("RightCover");
        hud->nextCoverButton = world->CreateObject("NextCover");
        hud->SetCoverButton(false);
        hub->hudServices = hud;
    }
    void TearDown() override {
        // The baked mesh is reached through static calls and outlives the world, so it is cleared
        // here or the next test would walk on this one's floor.
        nav::NavMesh::Clear();
        PlayerRangeTest::TearDown();
    }
    // A point facing +z with its left and right positions 2 m to each side. It joins the path
    // prorityIndex / 10 s after this call.
    CoverPoint* MakePoint(eng::Vec3 at, float priority, bool left = true, bool right = true) {
        eng::GameObject* o = world->CreateObject("Point");
        // Inactive until the fields are filled, so that the point wakes up with its final priority
        // and side positions.
        o->SetActive(false);
        o->transform()->setPosition(at);
        auto* p = o->AddComponent<CoverPoint>();
        p->prorityIndex = priority;
        p->isSlideOffset = false;
        for (CoverPoint::Cover* c : {&p->mainCover, &p->leftCover, &p->rightCover}) c->isJump = false;
        eng::GameObject* l = world->CreateObject("Left", o->transform());
        l->transform()->setLocalPosition({-2, 0, 0});
        eng::GameObject* r = world->CreateObject("Right", o->transform());
        r->transform()->setLocalPosition({2, 0, 0});
        p->leftCover = {left, l->transform(), false};
        p->rightCover = {right, r->transform(), false};
        o->SetActive(true);
        return p;
    }
    // Call this after the points and walls are in place: the geometry is collected from the scene
    // as it stands at this moment. The assert inside leaves only this helper, so a failed bake
    // does not stop the test that called it.
    void Bake() {
        nav::BuildSettings s;
        s.agentRadius = 0.35f;
        s.agentHeight = 1.8f;
        s.agentMaxClimb = 0.4f;
        std::string err;
        ASSERT_TRUE(nav::NavMesh::Build(nav::NavMesh::CollectSceneGeometry(1), s, &err)) << err;
    }
    // At rest means two things at once: no move is pending and the state is one of the two a
    // player holds at a cover. The state alone would not do, since a move may have been asked for
    // but not yet begun.
    bool Settled() const { return !input->nextPath && (input->playerState == PlayerState::Cover || input->playerState == PlayerState::Shoot); }
    // Steps until the player has settled (at most `seconds`).
    bool StepUntilSettled(float seconds = 10.f) {
        // The check follows the step, so at least one frame passes even when the player is settled
        // at the call. The default 10 s allow 600 steps.
        for (int i = 0; i < int(seconds * 60); ++i) {
            Step(1);
            if (Settled()) return true;
        }
        return false;
    }
    // Measured on the ground plane only; a difference in height between the player and the marker
    // does not count.
    float DistanceTo(eng::Transform* t) const {
        eng::Vec3 a = player->transform()->position(), b = t->position();
        return eng::Vec3{a.x - b.x, 0, a.z - b.z}.Magnitude();
    }
    // Searches all that was captured since the last ClearCaptured(), so clear first when the line
    // must come from one particular action.
    bool Logged(const std::string& text) const {
        const auto& lines = eng::Log::Captured();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Reads the next and left buttons only; the right one is not looked at.
    bool ButtonsShown() const { return hud->nextCoverButton->activeSelf() && hud->leftCoverButton->activeSelf(); }
};

// Walks the whole path in order: each press moves the index by one and hides the buttons until the
// player settles. The press at index 2 has no point to go to, so it starts the victory and leaves
// the index alone.
TEST_F(CoverPathTest, ThreePointsThenTheVictoryAndAFourthPressIsIgnored) {
    CoverPoint* pts[3] = {MakePoint({0, 0, 6}, 1), MakePoint({4, 0, 14}, 2), MakePoint({-3, 0, 22}, 3)};
    Bake();
    // Priorities 1, 2 and 3 join after 0.1, 0.2 and 0.3 s, so half a second is enough for the full
    // path to be known before the start.
    StepSeconds(0.5f);
    input->StartPath();
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(input->currentPoint, 0);
    EXPECT_LT(DistanceTo(pts[0]->transform()), 1.2f);
    EXPECT_TRUE(ButtonsShown());
    EXPECT_EQ(input->currentCover, Cover::Middle);

    for (int n = 1; n <= 2; ++n) {
        input->NextDestination();
        EXPECT_FALSE(ButtonsShown()) << "buttons hide while moving";
        ASSERT_TRUE(StepUntilSettled()) << "point " << n;
        EXPECT_EQ(input->currentPoint, n);
        EXPECT_LT(DistanceTo(pts[n]->transform()), 1.2f) << "point " << n;
    }
    anim::Animator* a = input->Animator();
    ASSERT_NE(a, nullptr);
    // Emptied here so that the "Game Completed" line can only come from the press below.
    eng::Log::ClearCaptured();
    input->NextDestination();  // at the last point: the victory
    EXPECT_TRUE(a->GetBool("Victory"));
    EXPECT_FLOAT_EQ(a->GetLayerWeight(3), 1.f);
    EXPECT_TRUE(Logged("Game Completed"));
    EXPECT_TRUE(input->pathEnded());
    EXPECT_EQ(input->currentPoint, 2);
    input->NextDestination();  // past the end: ignored
    input->LeftDestination();
    EXPECT_EQ(input->currentPoint, 2);
    EXPECT_FALSE(hub->levelEnded()) << "the victory plays first";
    // The level ends once the victory time has run out, not at the press; the extra 0.2 s is
    // margin for frame steps.
    StepSeconds(input->victoryTime + 0.2f);
    EXPECT_TRUE(hub->levelEnded());
}

TEST_F(CoverPathTest, PressesDuringTheFirstRunAndASecondQuickPressAreIgnored) {
    MakePoint({0, 0, 8}, 1);
    MakePoint({3, 0, 16}, 2);
    MakePoint({0, 0, 24}, 3);
    Bake();
    StepSeconds(0.5f);
    input->StartPath();
    // Ten frames are a sixth of a second, too little to finish the first run, so both presses
    // below arrive while the move is pending.
    Step(10);
    input->NextDestination();  // still running to point 0
    input->RightDestination();
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(input->currentPoint, 0);
    EXPECT_EQ(input->currentCover, Cover::Middle);
    input->NextDestination();
    Step(3);
    input->NextDestination();  // pressed twice quickly
    ASSERT_TRUE(StepUntilSettled());
    // Had the second press been queued or obeyed, the index would be 2 here.
    EXPECT_EQ(input->currentPoint, 1);
}

// The points are created in the reverse of their path order. With priorities 5 and 2 they join at
// 0.5 s and 0.2 s, so the one made second takes index 0, and the start requested at time 0 has to
// stay pending until then.
TEST_F(CoverPathTest, PointsJoinInPriorityOrderAndAnEarlyStartWaitsForTheFirst) {
    CoverPoint* late = MakePoint({3, 0, 16}, 5);
    CoverPoint* first = MakePoint({0, 0, 8}, 2);
    Bake();
    input->StartPath();  // at time 0: no point has joined yet
    EXPECT_TRUE(input->coverPoints.empty());
    ASSERT_TRUE(StepUntilSettled());
    ASSERT_EQ(input->coverPoints.size(), 2u);
    EXPECT_EQ(input->coverPoints[0].get(), first);
    EXPECT_EQ(input->coverPoints[1].get(), late);
    EXPECT_LT(DistanceTo(first->transform()), 1.2f);
}

TEST_F(CoverPathTest, AnUnreachablePointCountsAsReachedWithALogLine) {
    MakePoint({0, 0, 6}, 1);
    // Walled in on every side: the path can only come partway.
    for (auto [pos, size] : {std::pair{eng::Vec3{0, 1.5f, 20}, eng::Vec3{8, 3, 0.4f}}, {{0, 1.5f, 28}, {8, 3, 0.4f}},
                             {{-4, 1.5f, 24}, {0.4f, 3, 8}}, {{4, 1.5f, 24}, {0.4f, 3, 8}}}) {
        // Four walls, 3 m high, form a closed square about 8 m wide around (0, 0, 24). They must
        // exist before Bake(), since it is the baked mesh that has to be cut off inside them; 3 m
        // is far above the agent's 0.4 m climb.
        eng::GameObject* w = world->CreateObject("Wall");
        w->transform()->setPosition(pos);
        w->AddComponent<phys::BoxCollider>()->size = size;
    }
    CoverPoint* boxed = MakePoint({0, 0, 24}, 2);
    Bake();
    StepSeconds(0.5f);
    input->StartPath();
    ASSERT_TRUE(StepUntilSettled());
    eng::Log::ClearCaptured();
    input->NextDestination();
    // Settling at all is the point of this check: without the fallback the player would wait for
    // an arrival that cannot happen, and the helper would run out of its 15 s.
    ASSERT_TRUE(StepUntilSettled(15.f)) << "stuck on the way to an unreachable point";
    EXPECT_EQ(input->currentPoint, 1);
    // The index moved on although the player stands more than 1 m away, which shows the point was
    // accepted rather than arrived at.
    EXPECT_GT(DistanceTo(boxed->transform()), 1.f);
    EXPECT_TRUE(Logged("taking it as reached"));
}

// With the left side closed and the right side open, the same left request is tried twice: from
// the middle it is refused, from the right it leads back to the middle.
TEST_F(CoverPathTest, PeeksLeftAndRightAndBackToTheMiddle) {
    CoverPoint* p = MakePoint({0, 0, 8}, 1, /*left=*/false, /*right=*/true);
    Bake();
    StepSeconds(0.5f);
    input->StartPath();
    ASSERT_TRUE(StepUntilSettled());
    input->LeftDestination();  // the left position is closed
    Step(2);
    EXPECT_FALSE(input->nextPath);
    EXPECT_EQ(input->currentCover, Cover::Middle);

    input->RightDestination();
    // Cover side and state change within the request itself, before any frame has run; the agent's
    // speed is read only after two steps.
    EXPECT_EQ(input->playerState, PlayerState::Aiming) << "the peek move is under way";
    EXPECT_EQ(input->currentCover, Cover::Right);
    Step(2);
    EXPECT_FLOAT_EQ(input->agent->speed, 20.f);
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(input->currentCover, Cover::Right);
    EXPECT_LT(DistanceTo(p->rightCover.myTransform.get()), 0.9f);

    // The closed left position does not block this, because the way back goes to the middle and
    // not to the left side.
    input->LeftDestination();  // from the right: back to the middle
    Step(2);
    EXPECT_FLOAT_EQ(input->agent->speed, 20.f);
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(input->currentCover, Cover::Middle);
    EXPECT_LT(DistanceTo(p->transform()), 0.9f);
}

// An object with an enemy marker on the mini map is enough to count as an enemy here. The single
// point is also the last one, so the first press would bring the victory if nothing held it back.
TEST_F(CoverPathTest, TheLastPointWaitsForTheLevelsEnemies) {
    MakePoint({0, 0, 6}, 1);
    eng::GameObject* enemy = world->CreateObject("Enemy");
    enemy->AddComponent<Corventa::MiniMap::MiniMapMarker>()->type = Corventa::MiniMap::MM_ItemType::Enemy;
    Bake();
    StepSeconds(0.5f);
    input->StartPath();
    ASSERT_TRUE(StepUntilSettled());
    input->NextDestination();
    EXPECT_FALSE(input->pathEnded());
    eng::Destroy(enemy);
    // A step passes so that the removal has taken effect before the path looks for enemies again.
    Step(1);
    input->NextDestination();
    EXPECT_TRUE(input->pathEnded());
}

// Requests without a started path, a start outside a Cover level and a start without an agent
// are all refused without touching anything.
TEST_F(CoverPathTest, RequestsWithoutAStartedPathAreIgnored) {
    MakePoint({0, 0, 6}, 1);
    // The point has joined by now, so what refuses the requests is the path that was not started,
    // not an empty list.
    StepSeconds(0.5f);
    input->NextDestination();
    input->LeftDestination();
    input->RightDestination();
    EXPECT_EQ(input->currentPoint, 0);
    EXPECT_FALSE(input->pathRunning());

    hub->pathType = PathType::Free;
    input->StartPath();
    EXPECT_FALSE(input->pathRunning());

    // Back to a Cover level, so that the missing agent is the only thing left that can refuse the
    // start.
    hub->pathType = PathType::Cover;
    eng::Destroy(input->GetComponent<nav::NavMeshAgent>());
    Step(1);
    input->StartPath();
    EXPECT_FALSE(input->pathRunning());
    input->NextDestination();
    EXPECT_EQ(input->currentPoint, 0);
}

// The same hub call is made twice and only the path type differs: in a Free level it leaves the
// path alone, in a Cover level it starts it.
TEST_F(CoverPathTest, TheHubStartsThePathWhenPlayBeginsInACoverLevelOnly) {
    MakePoint({0, 0, 6}, 1);
    Bake();
    hub->pathType = PathType::Free;
    hub->OnPlayBegan();
    EXPECT_FALSE(input->pathRunning());
    hub->pathType = PathType::Cover;
    hub->OnPlayBegan();
    EXPECT_TRUE(input->pathRunning());
    ASSERT_TRUE(StepUntilSettled());
    hub->OnNextCover();  // the hub's next-cover call reaches the path (one point: the victory)
    EXPECT_TRUE(input->pathEnded());
}

// Only the left position is marked as a jump, so the player has to peek left before moving on. It
// is turned 30 degrees while the next point lies elsewhere, which tells a vault along the
// position's facing from a run towards the point.
TEST_F(CoverPathTest, LeavingAJumpPositionVaultsAlongItsFacingWithTheJumpSoundAfterAMoment) {
    using Corventa::Controller::RfpsSoundController;
    using Corventa::Controller::SoundType;
    eng::GameObject* snd = world->CreateObject("Sound");
    auto* controller = snd->AddComponent<RfpsSoundController>();
    auto* source = snd->AddComponent<audio::AudioSource>();
    controller->soundSource = source;
    controller->audios = {{"next", SoundType::Next, eng::Assets::Get<audio::AudioClip>("next")},
                          {"jump", SoundType::Jump, eng::Assets::Get<audio::AudioClip>("jump")}};
    // Set by hand so that sounds played through the shared instance end up in this source, where
    // lastOneShot() can be compared with the clips.
    RfpsSoundController::_instance = controller;

    CoverPoint* p = MakePoint({0, 0, 6}, 1);
    p->leftCover.myTransform->setRotation(eng::Quat::Euler(0, 30, 0));  // the left position faces 30 degrees right
    p->leftCover.isJump = true;
    MakePoint({0, 0, 16}, 2);
    Bake();
    StepSeconds(0.5f);
    input->StartPath();
    ASSERT_TRUE(StepUntilSettled());
    input->LeftDestination();
    ASSERT_TRUE(StepUntilSettled());
    ASSERT_EQ(input->currentCover, Cover::Left);

    input->NextDestination();
    EXPECT_EQ(source->lastOneShot(), controller->GetClip(SoundType::Next));
    // Crouched, the player first stands up (0.3 s); then the vault starts.
    for (int i = 0; i < 60 && !input->forwardHold; ++i) Step(1);
    // The wait above is capped at 60 frames, one second against the 0.3 s of standing up, so a
    // vault that does not start fails here instead of hanging.
    ASSERT_TRUE(input->forwardHold) << "the vault never started";
    Step(1);
    eng::Vec3 facing = player->transform()->forward();
    EXPECT_NEAR(std::atan2(facing.x, facing.z) * eng::kRad2Deg, 30.f, 1.f) << "vaults along the position's facing";
    // One frame plus 9 frames is about 0.17 s into the vault, still before the sound; the 12
    // frames that follow bring it to about 0.37 s, just past the 0.3 s mark.
    StepSeconds(0.15f);
    EXPECT_NE(source->lastOneShot(), controller->GetClip(SoundType::Jump)) << "not before 0.3 s";
    StepSeconds(0.2f);
    EXPECT_EQ(source->lastOneShot(), controller->GetClip(SoundType::Jump));
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(input->currentPoint, 1);
}
