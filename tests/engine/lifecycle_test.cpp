// Lifecycle order, activation, destruction and references.
#include <gtest/gtest.h>

#include "platform/engine/world.h"

using namespace eng;

namespace {
// One list shared by all probes, in the order the engine calls them. It outlives each test's
// World, so SetUp empties it.
std::vector<std::string> gCalls;

// Records each lifecycle call under its tag, so a test can compare the whole order as a list of
// strings.
class Probe : public Component {
public:
    std::string tag;
    void Awake() override { gCalls.push_back(tag + ".Awake"); }
    void OnEnable() override { gCalls.push_back(tag + ".OnEnable"); }
    void Start() override { gCalls.push_back(tag + ".Start"); }
    void Update() override { if (logUpdate) gCalls.push_back(tag + ".Update"); }
    void LateUpdate() override { if (logUpdate) gCalls.push_back(tag + ".LateUpdate"); }
    void FixedUpdate() override { if (logUpdate) gCalls.push_back(tag + ".FixedUpdate"); }
    void OnDisable() override { gCalls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tag + ".OnDestroy"); }
    // Off by default, so that the per-frame calls do not bury the one-time calls that tests look
    // for at the end of the list.
    bool logUpdate = false;
};

class LifecycleTest : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so time left by an earlier test would otherwise
    // carry over.
    void SetUp() override { Time::Reset(); gCalls.clear(); }
    World world;
    // The tag can only be set once AddComponent has returned. On an active object Awake and
    // OnEnable have already been logged without it; on an inactive one they come later and carry
    // it.
    Probe* Make(const char* tag, GameObject* go) {
        auto* p = go->AddComponent<Probe>();
        p->tag = tag;
        return p;
    }
};
}  // namespace

TEST_F(LifecycleTest, AddComponentOnActiveObjectAwakesAndEnablesAtOnceStartsBeforeFirstUpdate) {
    GameObject* go = world.CreateObject("A");
    Probe* p = go->AddComponent<Probe>();
    // The tag is written after Awake ran, so the first entries carry an empty tag.
    EXPECT_EQ(gCalls, (std::vector<std::string>{".Awake", ".OnEnable"}));
    p->tag = "a";
    p->logUpdate = true;
    world.Step(1.f / 60);
    // Entries 0 and 1 are Awake and OnEnable. Only this entry and the last are checked, so the
    // test does not depend on how many fixed steps fall in the frame.
    EXPECT_EQ(gCalls[2], "a.Start");
    EXPECT_EQ(gCalls.back(), "a.LateUpdate");
}

TEST_F(LifecycleTest, InactiveObjectIsAwokenOnlyWhenActivated) {
    GameObject* parent = world.CreateObject("P");
    // The child itself is never switched off: an inactive parent is enough to hold back its Awake.
    parent->SetActive(false);
    GameObject* child = world.CreateObject("C", parent->transform());
    Make("c", child);
    EXPECT_TRUE(gCalls.empty());
    world.Step(1.f / 60);
    EXPECT_TRUE(gCalls.empty()) << "no Start for a never-active object";
    parent->SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    world.Step(1.f / 60);
    EXPECT_EQ(gCalls.back(), "c.Start");
    parent->SetActive(false);
    EXPECT_EQ(gCalls.back(), "c.OnDisable");
    parent->SetActive(true);
    EXPECT_EQ(gCalls.back(), "c.OnEnable");
    // Activating again repeats OnEnable only; Awake and Start run once in a component's life.
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "c.Awake"), 1);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "c.Start"), 1);
}

TEST_F(LifecycleTest, DisablingComponentCallsOnDisableButNotWhenObjectAlreadyInactive) {
    GameObject* go = world.CreateObject("A");
    Probe* p = Make("a", go);
    gCalls.clear();
    p->setEnabled(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.OnDisable"}));
    // The component is already disabled, so switching its object off must not report OnDisable a
    // second time.
    go->SetActive(false);
    EXPECT_EQ(gCalls.size(), 1u);
    p->setEnabled(true);  // object still inactive: nothing yet
    EXPECT_EQ(gCalls.size(), 1u);
    // OnEnable needs both conditions, an enabled component and an active object; the second is met
    // only here.
    go->SetActive(true);
    EXPECT_EQ(gCalls.back(), "a.OnEnable");
}

TEST_F(LifecycleTest, FramePhaseOrder) {
    // With the fixed step as long as the frame, exactly one FixedUpdate falls in the Step below,
    // so the full list can be compared.
    Time::setFixedDeltaTime(1.f / 60);
    GameObject* go = world.CreateObject("A");
    Probe* p = Make("a", go);
    p->logUpdate = true;
    gCalls.clear();
    world.Step(1.f / 60);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndRefsGoEmpty) {
    GameObject* parent = world.CreateObject("P");
    GameObject* child = world.CreateObject("C", parent->transform());
    Probe* p = Make("c", child);
    Ref<Probe> ref(p);
    Ref<GameObject> goRef(parent);
    // Runs Start now, so that after the clear the list holds nothing but the calls of the
    // destruction.
    world.Step(1.f / 60);
    gCalls.clear();
    // Only the parent is named; the child and its probe go with it, OnDisable before OnDestroy.
    world.Destroy(parent);
    EXPECT_TRUE(ref) << "still alive until the end of the frame";
    world.Step(1.f / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(world.Find("P"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsOnScaledClock) {
    GameObject* go = world.CreateObject("A");
    Ref<GameObject> r(go);
    world.Destroy(go, 0.5f);
    // 29 frames make 0.483 s, just short of the 0.5 s delay.
    for (int i = 0; i < 29; ++i) world.Step(1.f / 60);
    EXPECT_TRUE(r);
    // The 30th frame lands on 0.5 s, where float rounding could fall either way; the 31st, at
    // 0.517 s, is clearly past it.
    world.Step(1.f / 60);
    world.Step(1.f / 60);
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, SlotReuseDoesNotRevivePreviousRefs) {
    GameObject* a = world.CreateObject("A");
    Ref<GameObject> ra(a);
    world.Destroy(a);
    world.Step(1.f / 60);
    // If the slot is reused, the old reference must not point at the new object; if it is not, the
    // checks hold as well.
    GameObject* b = world.CreateObject("B");  // likely reuses the freed slot
    EXPECT_FALSE(ra);
    EXPECT_TRUE(Ref<GameObject>(b));
}

TEST_F(LifecycleTest, FindByPathAndType) {
    GameObject* p = world.CreateObject("Player");
    GameObject* cam = world.CreateObject("Camera", p->transform());
    Make("x", cam);
    EXPECT_EQ(world.Find("Player/Camera"), cam);
    EXPECT_EQ(world.FindObjectOfType<Probe>(), cam->GetComponent<Probe>());
    // An inactive object is hidden from Find and from the plain type search; FindAny and the
    // search called with true still return it.
    cam->SetActive(false);
    EXPECT_EQ(world.Find("Player/Camera"), nullptr);
    EXPECT_EQ(world.FindAny("Player/Camera"), cam);
    EXPECT_EQ(world.FindObjectOfType<Probe>(), nullptr);
    EXPECT_NE(world.FindObjectOfType<Probe>(true), nullptr);
}

TEST_F(LifecycleTest, InstanceLookupRemembersWhileAliveThenFindsTheNext) {
    GameObject* a = world.CreateObject("A");
    Probe* pa = Make("a", a);
    // Starts empty. FindInstance stores what it finds here and searches again only once that
    // object is gone, which is why pa is still returned after b appears.
    Ref<Probe> remembered;
    EXPECT_EQ(FindInstance(remembered), pa);
    GameObject* b = world.CreateObject("B");
    Probe* pb = Make("b", b);
    EXPECT_EQ(FindInstance(remembered), pa);
    world.Destroy(a);
    world.Step(1.f / 60);
    EXPECT_EQ(FindInstance(remembered), pb);
}

TEST_F(LifecycleTest, TransformHierarchyKeepsWorldPoseOnReparent) {
    GameObject* p = world.CreateObject("P");
    p->transform()->setPosition({10, 0, 0});
    p->transform()->setRotation(Quat::Euler(0, 90, 0));
    GameObject* c = world.CreateObject("C");
    c->transform()->setPosition({10, 0, 5});
    c->transform()->SetParent(p->transform());
    EXPECT_EQ(c->transform()->position(), Vec3(10, 0, 5));
    // A yaw of 90 degrees turns the parent's forward to world +x and its right to world -z. The
    // child lies 5 along world +z from the parent, which is -5 along the parent's right.
    EXPECT_EQ(c->transform()->localPosition(), Vec3(-5, 0, 0));
    p->transform()->setPosition({0, 0, 0});
    EXPECT_EQ(c->transform()->position(), Vec3(0, 0, 5));
    EXPECT_EQ(p->transform()->forward(), Vec3(1, 0, 0));
}

TEST_F(LifecycleTest, SiblingOrder) {
    GameObject* p = world.CreateObject("P");
    GameObject* a = world.CreateObject("a", p->transform());
    GameObject* b = world.CreateObject("b", p->transform());
    // The order becomes b, a; the next call makes it a, b; SetAsLastSibling brings back b, a, so a
    // ends at index 1.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
    a->transform()->SetAsFirstSibling();
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 0);
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
}
