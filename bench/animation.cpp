// Per-frame cost of the soldiers' animators: N figures (the game's humanoid) each running the
// enemy soldier controller, one Animator::Step per figure per frame.
//
//   bench_animation --benchmark_counters_tabular=true
//
// Counters: `allocs/frame` (heap allocations per frame once warm; target 0) and `writes/frame`
// (bone transforms written per frame: each write makes physics re-sync colliders on that bone).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/animation/register.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/render/humanoid.h"
#include "platform/render/register.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

enum Scene { Moving, Standing, Fading };

struct Crowd {
    eng::World world;
    std::vector<anim::Animator*> animators;
    std::vector<eng::Transform*> bones;

    Crowd(int n, Scene scene) {
        anim::RegisterAnimationTypes();
        render::RegisterRenderTypes();
        auto* controller = eng::Assets::Get<anim::AnimatorController>("enemy_soldier");
        for (int i = 0; i < n; ++i) {
            eng::GameObject* root = world.CreateObject("Soldier");
            render::BuildHumanoid(root, {}, false);
            auto* a = root->AddComponent<anim::Animator>();
            a->controller = controller;
            // Spread over speeds and weapons, as a squad closing in is.
            if (scene != Standing) {
                a->SetInteger("MoveDir", 1);
                a->SetFloat("ForwardSpeed", 0.5f + float(i % 7) * 0.35f);
            }
            a->SetInteger("ArmsState", 1 + i % 2);
            a->SetInteger("WeaponType", i % 4);
            a->SetLayerWeight(1, 1.f);
            animators.push_back(a);
        }
        for (auto* a : animators) Collect(a->transform());
        // Warm: every machine has settled into its states and scratch buffers have grown.
        for (int f = 0; f < 120; ++f) Frame();
        if (scene == Fading)
            for (auto* a : animators) a->SetInteger("MoveDir", 0);  // Move -> Idle over 0.2 s
    }
    void Collect(eng::Transform* t) {
        for (eng::Transform* c : t->children()) {
            bones.push_back(c);
            Collect(c);
        }
    }
    void Frame() {
        for (auto* a : animators) a->Step(kFrame);
    }
    uint64_t Versions() const {
        uint64_t v = 0;
        for (auto* t : bones) v += t->version();
        return v;
    }
};

void BM_SoldierAnimators(benchmark::State& state) {
    eng::Log::SetCapture(true);
    eng::Time::Reset();
    Crowd crowd(int(state.range(0)), Scene(state.range(1)));
    const bool fading = state.range(1) == Fading;
    int sinceFlip = 0;
    auto flip = [&] {
        // Keep cross-fades running: Move <-> Idle every tenth of a second.
        if (!fading || ++sinceFlip < 6) return;
        sinceFlip = 0;
        for (auto* a : crowd.animators) a->SetInteger("MoveDir", a->GetInteger("MoveDir") ? 0 : 1);
    };
    for (auto _ : state) {
        flip();
        crowd.Frame();
    }
    // Counted over a second more, outside the timed loop.
    constexpr int kCounted = 60;
    uint64_t a0 = eng::AllocCounter::Allocations(), v0 = crowd.Versions();
    for (int f = 0; f < kCounted; ++f) {
        flip();
        crowd.Frame();
    }
    state.counters["allocs/frame"] = double(eng::AllocCounter::Allocations() - a0) / kCounted;
    state.counters["writes/frame"] = double(crowd.Versions() - v0) / kCounted;
    eng::Log::SetCapture(false);
}
BENCHMARK(BM_SoldierAnimators)
    ->ArgNames({"n", "scene"})
    ->Args({200, Moving})
    ->Args({200, Standing})
    ->Args({200, Fading})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
