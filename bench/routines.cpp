// Routine scheduler cost per frame, and heap allocations per frame once warm (target: 0).
//
//   bench_routines --benchmark_counters_tabular=true
//
// Allocations are counted by the engine's replaced global operator new (eng::AllocCounter), so
// anything the world does on the heap during a measured frame shows in `allocs/frame`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/engine/alloc_counter.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kWarmFrames = 180;  // 3 s: every wait below has come due and been reissued

// Many routines on one component, each waiting its own number of seconds in a loop (spread so
// a few wake every frame, like enemy state machines and countdowns do).
class Waiter : public eng::Component {
public:
    int count = 0;
    int firstIndex = 0;
    uint64_t* resumes = nullptr;

    eng::Routine Loop(float seconds) {
        while (true) {
            co_await eng::WaitSeconds(seconds);
            ++*resumes;
        }
    }
    void Start() override {
        for (int i = 0; i < count; ++i) StartRoutine(Loop(0.05f + float((firstIndex + i) % 97) * 0.02f));
    }
};

// Restarts its routine from Update every frame: stop the running instance, start anew.
class Restarter : public eng::Component {
public:
    eng::RoutineHandle running;
    uint64_t* resumes = nullptr;

    eng::Routine Body() {
        co_await eng::NextFrame{};
        ++*resumes;  // never reached: the next Update restarts it first
        co_await eng::WaitSeconds(1.f);
    }
    void Update() override {
        StopRoutine(running);
        running = StartRoutine(Body());
    }
};

// A routine that, one frame on, starts a fresh copy of itself and ends.
class Chainer : public eng::Component {
public:
    uint64_t* resumes = nullptr;

    eng::Routine Link() {
        co_await eng::NextFrame{};
        ++*resumes;
        StartRoutine(Link());
    }
    void Start() override { StartRoutine(Link()); }
};

struct Measure {
    benchmark::State& state;
    uint64_t allocs = 0;
    uint64_t resumes = 0;

    void Run(eng::World& world) {
        for (int i = 0; i < kWarmFrames; ++i) world.Step(kFrame);
        resumes = 0;
        uint64_t before = eng::AllocCounter::Allocations();
        for (auto _ : state) world.Step(kFrame);
        allocs = eng::AllocCounter::Allocations() - before;
        state.counters["allocs/frame"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
        state.counters["resumes/frame"] = benchmark::Counter(double(resumes), benchmark::Counter::kAvgIterations);
        state.counters["routines"] = double(world.RoutineCount());
    }
};

// (a) 10,000 routines waiting seconds, on the components of a few objects.
void BM_WaitSeconds(benchmark::State& state) {
    const int total = int(state.range(0));
    constexpr int kObjects = 8, kPerObject = 5;
    eng::Time::Reset();
    Measure m{state};
    {
        eng::World world;
        const int perComponent = total / (kObjects * kPerObject);
        int index = 0;
        for (int o = 0; o < kObjects; ++o) {
            eng::GameObject* go = world.CreateObject("Squad" + std::to_string(o));
            for (int c = 0; c < kPerObject; ++c) {
                auto* w = go->AddComponent<Waiter>();
                w->count = perComponent;
                w->firstIndex = index;
                w->resumes = &m.resumes;
                index += perComponent;
            }
        }
        m.Run(world);
    }
}
BENCHMARK(BM_WaitSeconds)->Arg(10000)->Unit(benchmark::kMicrosecond);

// (b) 1,000 routines restarted every frame: by the owning component's Update, or by the routine
// starting a fresh copy of itself and ending.
template <class C>
void BM_Restart(benchmark::State& state) {
    const int total = int(state.range(0));
    constexpr int kObjects = 10;
    eng::Time::Reset();
    Measure m{state};
    {
        eng::World world;
        for (int o = 0; o < kObjects; ++o) {
            eng::GameObject* go = world.CreateObject("Crowd" + std::to_string(o));
            for (int c = 0; c < total / kObjects; ++c) go->AddComponent<C>()->resumes = &m.resumes;
        }
        m.Run(world);
    }
}
BENCHMARK_TEMPLATE(BM_Restart, Restarter)->Name("BM_RestartFromUpdate")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Restart, Chainer)->Name("BM_RestartBySelfCopy")->Arg(1000)->Unit(benchmark::kMicrosecond);


// (c) The frame loop's other timer: objects destroyed with a delay that has not come due yet
// (bodies and drops left to vanish later). Should cost nothing per frame either.
void BM_PendingDelayedDestroy(benchmark::State& state) {
    eng::Time::Reset();
    Measure m{state};
    {
        eng::World world;
        for (int o = 0; o < int(state.range(0)); ++o)
            world.Destroy(world.CreateObject("Ragdoll" + std::to_string(o)), 1e9f);
        m.Run(world);
    }
}
BENCHMARK(BM_PendingDelayedDestroy)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
