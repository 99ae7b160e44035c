// Timed routines: timing under time scale, stop rules, nesting and the frame pool.
#include <gtest/gtest.h>

#include "platform/engine/alloc_counter.h"
#include "platform/engine/event.h"
#include "platform/engine/world.h"

using namespace eng;

namespace {
class Runner : public Component {
public:
    int ticks = 0;
    float resumedAt = -1;
    bool flag = false;
    std::vector<std::string> log;

    Routine WaitThenMark(float s) {
        co_await WaitSeconds(s);
        resumedAt = Time::time();
    }
    Routine RealWaitThenMark(float s) {
        co_await WaitRealSeconds(s);
        resumedAt = Time::unscaledTime();
    }
    Routine Ticker() {
        while (true) {
            ++ticks;
            co_await NextFrame{};
        }
    }
    Routine UntilFlag() {
        log.push_back("wait");
        co_await WaitUntil([this] { return flag; });
        log.push_back("done");
    }
    Routine Inner() {
        log.push_back("inner-start");
        co_await WaitSeconds(0.1f);
        log.push_back("inner-end");
    }
    Routine Outer() {
        log.push_back("outer-start");
        co_await Inner();
        log.push_back("outer-end");
    }
    Routine Immediate() {
        log.push_back("imm");
        co_return;
    }
    Routine OuterImmediate() {
        co_await Immediate();
        log.push_back("after-imm");
    }
    Routine SelfStop() {
        log.push_back("a");
        StopAllRoutines();
        log.push_back("b");  // runs on until the next wait
        co_await NextFrame{};
        log.push_back("never");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    World world;
    Runner* Make() { return world.CreateObject("R")->AddComponent<Runner>(); }
    void Run(float seconds, float dt = 1.f / 60) {
        int n = int(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
};
}  // namespace

TEST_F(RoutineTest, TimeScaleHalfAdvancesGameClockByHalf) {
    Runner* r = Make();
    Time::setTimeScale(0.5f);
    Run(10.f);
    EXPECT_NEAR(Time::time(), 5.f, 1e-3);
    EXPECT_NEAR(Time::unscaledTime(), 10.f, 1e-3);
    r->StartRoutine(r->WaitThenMark(1.f));
    Run(1.5f);
    EXPECT_LT(r->resumedAt, 0) << "1 s of game time needs 2 s of real time at scale 0.5";
    Run(0.6f);
    EXPECT_GT(r->resumedAt, 0);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsButNotRealOnes) {
    Runner* a = Make();
    Runner* b = Make();
    Time::setTimeScale(0.f);
    a->StartRoutine(a->WaitThenMark(0.5f));
    b->StartRoutine(b->RealWaitThenMark(0.5f));
    Run(2.f);
    EXPECT_LT(a->resumedAt, 0);
    EXPECT_GT(b->resumedAt, 0);
    Time::setTimeScale(1.f);
    Run(0.6f);
    EXPECT_GT(a->resumedAt, 0);
}

TEST_F(RoutineTest, StartRunsToFirstWaitAndEveryWaitLastsAFrame) {
    Runner* r = Make();
    r->flag = true;
    r->StartRoutine(r->UntilFlag());
    EXPECT_EQ(r->log, (std::vector<std::string>{"wait"}));
    world.Step(1.f / 60);
    EXPECT_EQ(r->log.back(), "done");
    r->log.clear();
    r->StartRoutine(r->Ticker());
    EXPECT_EQ(r->ticks, 1);
    world.Step(1.f / 60);
    EXPECT_EQ(r->ticks, 2);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesDisablingDoesNot) {
    Runner* r = Make();
    r->StartRoutine(r->Ticker());
    r->setEnabled(false);
    world.Step(1.f / 60);
    EXPECT_EQ(r->ticks, 2);
    r->gameObject()->SetActive(false);
    world.Step(1.f / 60);
    r->gameObject()->SetActive(true);
    world.Step(1.f / 60);
    EXPECT_EQ(r->ticks, 2) << "a stopped routine never resumes";
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, StopOneAndStopAll) {
    Runner* r = Make();
    RoutineHandle h = r->StartRoutine(r->Ticker());
    r->StartRoutine(r->WaitThenMark(0.1f));
    r->StopRoutine(h);
    Run(0.2f);
    EXPECT_EQ(r->ticks, 1);
    EXPECT_GT(r->resumedAt, 0);
    r->StartRoutine(r->Ticker());
    r->StopAllRoutines();
    Run(0.1f);
    EXPECT_EQ(r->ticks, 2);
    r->StopRoutine(h);  // stale handle: harmless
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesAfterIt) {
    Runner* r = Make();
    r->StartRoutine(r->Outer());
    EXPECT_EQ(r->log, (std::vector<std::string>{"outer-start", "inner-start"}));
    Run(0.2f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));
    r->log.clear();
    r->StartRoutine(r->OuterImmediate());
    EXPECT_EQ(r->log, (std::vector<std::string>{"imm", "after-imm"}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, StoppingOuterStopsInner) {
    Runner* r = Make();
    r->StartRoutine(r->Outer());
    r->StopAllRoutines();
    Run(0.2f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"outer-start", "inner-start"}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineStoppingItsOwnComponentEndsAtNextWait) {
    Runner* r = Make();
    r->StartRoutine(r->SelfStop());
    Run(0.1f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyingOwnerStopsRoutines) {
    Runner* r = Make();
    r->StartRoutine(r->Ticker());
    world.Destroy(r->gameObject());
    world.Step(1.f / 60);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, InvokeAndCancel) {
    struct Inv : Component {
        int hits = 0;
        void Hit() { ++hits; }
    };
    auto* c = world.CreateObject("I")->AddComponent<Inv>();
    c->Invoke<&Inv::Hit>("Hit", 0.5f);
    c->Invoke<&Inv::Hit>("Other", 0.5f);
    EXPECT_TRUE(c->IsInvoking("Hit"));
    c->CancelInvoke("Other");
    Run(0.6f);
    EXPECT_EQ(c->hits, 1);
    EXPECT_FALSE(c->IsInvoking("Hit"));
}

// ---- events ----

namespace {
Event<> gEvent;
Event<int> gIntEvent;
struct Listener : Component {
    int calls = 0, sum = 0;
    void On() { ++calls; }
    void OnInt(int v) { sum += v; }
    void RemoveSelf() { ++calls; gEvent.Remove<&Listener::RemoveSelf>(this); }
};
}  // namespace

// More routines live at once on one component than it keeps inline (a soldier's machine pass,
// its tail, the next pass and several floating damage numbers) go to the heap the first time,
// unless the level reserved the component's room while it loaded.
TEST_F(RoutineTest, ReservedRoutineRoomTakesABusyMomentWithoutTheHeap) {
    world.ReserveRoutines(64, 64);  // slots and frames: only the component's own list is at stake
    for (bool reserved : {false, true}) {
        Runner* r = Make();
        if (reserved) r->ReserveRoutineRoom(12);
        const uint64_t before = AllocCounter::Allocations();
        for (int i = 0; i < 10; ++i) r->StartRoutine(r->WaitThenMark(0.5f));
        const uint64_t taken = AllocCounter::Allocations() - before;
        if (reserved) EXPECT_EQ(taken, 0u);
        else EXPECT_GT(taken, 0u) << "ten at once must spill past the inline room";
        Run(0.6f);
        EXPECT_GT(r->resumedAt, 0) << "every routine still runs";
        world.Destroy(r->gameObject());
        world.Step(1.f / 60);
    }
}

TEST_F(RoutineTest, EventSemantics) {
    gEvent.Clear();
    auto* a = world.CreateObject("A")->AddComponent<Listener>();
    auto* b = world.CreateObject("B")->AddComponent<Listener>();
    gEvent.Raise();  // no handlers: nothing happens
    gEvent.Add<&Listener::On>(a);
    gEvent.Add<&Listener::On>(a);
    gEvent.Raise();
    EXPECT_EQ(a->calls, 2) << "added twice, called twice";
    gEvent.Remove<&Listener::On>(a);
    gEvent.Raise();
    EXPECT_EQ(a->calls, 3) << "one removal takes one entry";
    gEvent.Remove<&Listener::On>(a);
    // A handler removing itself during a raise still ran this time, and not the next.
    gEvent.Add<&Listener::RemoveSelf>(b);
    gEvent.Add<&Listener::On>(b);
    gEvent.Raise();
    EXPECT_EQ(b->calls, 2);
    gEvent.Raise();
    EXPECT_EQ(b->calls, 3);
    // Handlers of destroyed objects are skipped and dropped.
    gIntEvent.Clear();
    gIntEvent.Add<&Listener::OnInt>(a);
    gIntEvent.Add<&Listener::OnInt>(b);
    world.Destroy(a->gameObject());
    world.Step(1.f / 60);
    gIntEvent.Raise(5);
    EXPECT_EQ(b->sum, 5);
    EXPECT_EQ(gIntEvent.Count(), 1u);
    gEvent.Clear();
}

// A level's load reserves routine frames for its busiest moment; loading it again and again (a
// replay, the soak's hour) must not add that many more each time: the pool only tops up.
TEST_F(RoutineTest, ReservingAgainTopsUpRatherThanAdding) {
    world.ReserveRoutines(16, 40);
    const size_t first = detail::RoutinePooledFrames();
    EXPECT_GE(first, size_t(40) * 5) << "40 frames of each size from 64 bytes to 1 KiB";
    for (int load = 0; load < 5; ++load) world.ReserveRoutines(16, 40);
    EXPECT_EQ(detail::RoutinePooledFrames(), first);
    // Frames in use count as the pool's: a reserve while routines run adds nothing either.
    Runner* r = Make();
    for (int i = 0; i < 30; ++i) r->StartRoutine(r->Ticker());
    Run(0.1f);
    world.ReserveRoutines(16, 40);
    EXPECT_EQ(detail::RoutinePooledFrames(), first);
    // A larger reserve grows it to the larger size, once.
    world.ReserveRoutines(16, 80);
    const size_t larger = detail::RoutinePooledFrames();
    EXPECT_GE(larger, size_t(80) * 5);
    world.ReserveRoutines(16, 80);
    EXPECT_EQ(detail::RoutinePooledFrames(), larger);
}
