// Render components headless: the active lists the renderer walks, particles, the follow
// camera, the soldier figure and the scene's render settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/draw2d.h"
#include "platform/render/humanoid.h"
#include "platform/render/mesh.h"
#include "platform/render/register.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/screenshot.h"

namespace fs = std::filesystem;
using eng::Vec3;
using namespace render;

namespace {

// Each test gets its own content folder, named after the process and the test, so files written by
// one cannot be read by another. Tests write their scenes and prefabs into it before they load
// them.
class RenderComponents : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        eng::Time::Reset();
        RegisterRenderTypes();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        dir = fs::temp_directory_path() / ("corventa_render_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "prefabs");
        fs::create_directories(dir / "assets");
        // The folder must be set before the build list is reloaded below, and build.json must be
        // written by then, or the list would come from somewhere else.
        eng::Content::SetDir(dir.string());
        eng::Assets::Clear();
        Write("build.json", R"({"scenes": ["Start", "Level"]})");
        eng::BuildList::Reload();
        eng::RegisterEngineTypes();
    }
    // Runs while the world is still alive: the fixture's members are destroyed only after this.
    // The files are gone by then, so nothing may load content while the world is torn down.
    void TearDown() override {
        eng::Log::SetCapture(false);
        fs::remove_all(dir);
    }
    // The unnamed stream closes at the end of the statement, so the file is complete on return.
    // The folder has to exist already, and an older file of that name is replaced.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // One step is a sixtieth of a second, so Step(30) is half a second of game time.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60.f);
    }
    eng::World world;
};

// Compares addresses and never reads through the pointer, so a test can still ask about a renderer
// whose object has been destroyed.
bool Listed(const MeshRenderer* mr) {
    for (auto* m : MeshRenderer::active()) if (m == mr) return true;
    return false;
}

TEST_F(RenderComponents, ActiveListFollowsEnableActivationAndDestroy) {
    eng::GameObject* parent = world.CreateObject("Parent");
    eng::GameObject* child = world.CreateObject("Child", parent->transform());
    auto* mr = child->AddComponent<MeshRenderer>();
    EXPECT_TRUE(Listed(mr));
    mr->setEnabled(false);
    EXPECT_FALSE(Listed(mr));
    mr->setEnabled(true);
    // The renderer itself stays enabled here; only its parent is switched off. It must come back
    // by itself when the parent does.
    parent->SetActive(false);
    EXPECT_FALSE(Listed(mr)) << "a deactivated parent hides its children";
    parent->SetActive(true);
    EXPECT_TRUE(Listed(mr));
    // Others keep their place when one in the middle leaves.
    auto* other = world.CreateObject("Other")->AddComponent<MeshRenderer>();
    // The child goes with its parent, and the list is looked at only after a step has finished the
    // destruction.
    world.Destroy(parent);
    Step();
    EXPECT_FALSE(Listed(mr)) << "destroyed renderers leave the list";
    EXPECT_EQ(MeshRenderer::active().size(), 1u);
    // This renderer was added second, so it has to move up to the first place when the one before
    // it leaves.
    EXPECT_EQ(MeshRenderer::active()[0], other);
}

TEST_F(RenderComponents, UnknownMeshIsLoggedOnceWithItsObject) {
    eng::GameObject* go = world.CreateObject("Crate 7");
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = "crat";
    EXPECT_EQ(mr->resolvedMesh(), nullptr);
    // The second call must fail without logging again, as a renderer that asks every frame would
    // otherwise fill the log.
    EXPECT_EQ(mr->resolvedMesh(), nullptr);
    int lines = 0;
    for (auto& l : eng::Log::Captured()) if (l.find("\"crat\"") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(eng::Log::Seen("Crate 7"));
    // The failed lookup must not stick to the renderer: a new name has to be looked up afresh.
    mr->mesh = "crate";
    EXPECT_NE(mr->resolvedMesh(), nullptr) << "a corrected name resolves";
}

TEST_F(RenderComponents, ParticlesFlyFallAndDie) {
    eng::GameObject* go = world.CreateObject("Fx");
    go->transform()->setPosition({0, 10, 0});
    auto* pb = go->AddComponent<ParticleBurst>();
    // With no spread and no jitter all the particles fly alike, so exact numbers can be checked
    // below.
    pb->spreadAngle = 0;  // straight along forward (+z)
    pb->speed = 10;
    pb->speedJitter = 0;
    pb->lifetime = 1;
    pb->lifetimeJitter = 0;
    pb->gravity = 1;
    pb->Emit(5);
    ASSERT_EQ(pb->aliveCount(), 5);
    for (auto& p : pb->particles()) EXPECT_NEAR(p.velocity.z, 10, 1e-4f);
    // Half a second at speed 10 is 5 along z. The fall must be more than 1: normal gravity of 9.81
    // gives about 1.2 in that time, while a plain 1 m/s² would give only 0.125. So the gravity
    // field is a multiple of normal gravity.
    Step(30);  // half a second
    for (auto& p : pb->particles()) {
        EXPECT_NEAR(p.position.z, 5.f, 0.1f);
        EXPECT_LT(p.position.y, 10.f - 1.f) << "gravity pulls down";
    }
    // Makes 61 steps in all, one more than the lifetime of 1 second, so rounding in the summed
    // ages cannot keep a particle alive.
    Step(31);
    EXPECT_EQ(pb->aliveCount(), 0) << "gone after their lifetime";
    EXPECT_FALSE(pb->isPlaying());

    // Two bursts of 5 make 10, and the limit of 8 drops 2 of them.
    pb->maxParticles = 8;
    pb->Emit(5);
    pb->Emit(5);
    EXPECT_EQ(pb->aliveCount(), 8) << "capped, the oldest dropped";
    // Empties the list so that the count below comes from Play alone. A rate of 2.5 gives 2
    // particles, where rounding halves up would give 3.
    pb->Clear();
    pb->emissionRate = 2.5f;  // Play rounds halves to even
    pb->Play();
    EXPECT_EQ(pb->aliveCount(), 2);
}

TEST_F(RenderComponents, ParticlesAreRepeatableAndLeaveTheGameRandomAlone) {
    // Makes a new burst each time, so equal results come from the seed and not from state left
    // over from an earlier run. The velocities are copied out before the next run.
    auto run = [&](int seed) {
        auto* pb = world.CreateObject("Fx")->AddComponent<ParticleBurst>();
        pb->seed = seed;
        pb->Emit(10);
        std::vector<Vec3> v;
        for (auto& p : pb->particles()) v.push_back(p.velocity);
        return v;
    };
    eng::Random::Seed(42);
    // Notes the first number that follows this seed, then seeds again. If a burst drew from the
    // game's generator, the next number after the runs would be a different one.
    uint64_t expected = eng::Random::NextU64();
    eng::Random::Seed(42);
    auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(eng::Random::NextU64(), expected) << "effects must not shift the game's random sequence";
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_NE(a[0], c[0]);
    // Spread: every direction stays inside the cone around forward.
    auto* cone = world.CreateObject("Cone")->AddComponent<ParticleBurst>();
    cone->spreadAngle = 30;
    cone->speedJitter = 0;
    cone->Emit(200);
    // The angle is measured from the axis of the cone, with 0.01 degrees of room for rounding.
    for (auto& p : cone->particles()) EXPECT_LE(Vec3::Angle(p.velocity, Vec3::Forward()), 30.01f);
}

TEST_F(RenderComponents, PausedClockFreezesParticlesUnlessUnscaled) {
    auto* game = world.CreateObject("Game")->AddComponent<ParticleBurst>();
    auto* menu = world.CreateObject("Menu")->AddComponent<ParticleBurst>();
    menu->unscaledTime = true;
    game->Emit(3);
    menu->Emit(3);
    // The time scale is shared by all worlds, so it is set back to 1 at the end of the test.
    eng::Time::setTimeScale(0);
    Step(10);
    EXPECT_FLOAT_EQ(game->particles()[0].age, 0.f);
    // Ten steps are about 0.167 seconds of real time, which the menu burst must go on counting.
    EXPECT_GT(menu->particles()[0].age, 0.1f);
    eng::Time::setTimeScale(1);
}

TEST_F(RenderComponents, FollowCameraChasesItsTarget) {
    eng::GameObject* anchor = world.CreateObject("Anchor");
    anchor->transform()->setPosition({10, 0, 0});
    anchor->transform()->setEulerAngles({0, 90, 0});
    eng::GameObject* camObj = world.CreateObject("Cam");
    auto* fc = camObj->AddComponent<FollowCamera>();
    fc->moveSpeed = 6;
    fc->turnSpeed = 6;
    Step(5);
    EXPECT_EQ(camObj->transform()->position(), Vec3(0, 0, 0)) << "no target: stays";
    fc->SetTarget(anchor->transform());
    // The share is 6 / 60 = 0.1, so the first step covers 1 of the 10 units.
    Step(1);
    EXPECT_NEAR(camObj->transform()->position().x, 1.f, 1e-3f) << "a moveSpeed * dt share of the way";
    // Each step closes a tenth of what is left. The 9 units left shrink to 9 * 0.9^120, about
    // 0.00003, well inside the tolerance.
    Step(120);
    EXPECT_NEAR(camObj->transform()->position().x, 10.f, 1e-2f);
    EXPECT_LT(eng::Quat::Angle(camObj->transform()->rotation(), anchor->transform()->rotation()), 0.5f);
    // Looking at another object instead of copying the anchor's rotation.
    eng::GameObject* plane = world.CreateObject("Plane");
    plane->transform()->setPosition({10, 0, 50});
    fc->lookAt = plane->transform();
    // Places the camera at once, without waiting for a step. It stands at (10, 0, 0) and the plane
    // is straight ahead on +z, while the anchor's own rotation would have it face +x.
    fc->FollowNow();
    EXPECT_EQ(camObj->transform()->forward(), Vec3(0, 0, 1));
    // The camera still has this object as its target. The steps that follow run both the
    // destruction and a frame after it.
    world.Destroy(anchor);
    Step(2);  // the target is gone: the camera stays put, no crash
    EXPECT_NEAR(camObj->transform()->position().x, 10.f, 1e-2f);
}

TEST_F(RenderComponents, HumanoidTreeHasEveryJointInPlace) {
    eng::GameObject* root = world.CreateObject("Soldier");
    // Adding the component builds the joints at once, since the test looks them up without
    // stepping the world.
    auto* fig = root->AddComponent<HumanoidFigure>();
    int n = 0;
    const HumanoidBone* bones = HumanoidBones(&n);
    ASSERT_EQ(n, 16);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(bones[i].name);
        eng::Transform* t = FindBone(root->transform(), bones[i].name);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->GetComponent<MeshRenderer>());
        EXPECT_NE(t->GetComponent<MeshRenderer>()->resolvedMesh(), nullptr);
        // A bone without a parent name is the top of the tree and has no joint above it to
        // compare.
        if (bones[i].parent) {
            EXPECT_EQ(t->parent()->gameObject()->name, bones[i].parent);
        }
    }
    EXPECT_TRUE(root->transform()->Find("Hips/Spine/UpperArm.R/LowerArm.R/Hand.R"));
    EXPECT_TRUE(root->transform()->Find("Hips/UpperLeg.L/LowerLeg.L/Foot.L"));
    EXPECT_FALSE(FindBone(root->transform(), "Helmet")->gameObject()->activeSelf()) << "no helmet by default";
    // The soles touch the ground and the head is at about 1.8 m.
    eng::Transform* foot = FindBone(root->transform(), "Foot.L");
    // The mesh bounds are relative to the joint, so adding them to its position gives the height
    // of the sole only while the joint is neither turned nor scaled.
    float sole = foot->position().y + foot->GetComponent<MeshRenderer>()->resolvedMesh()->boundsMin.y;
    EXPECT_NEAR(sole, 0.f, 0.01f);
    eng::Transform* head = FindBone(root->transform(), "Head");
    EXPECT_NEAR(head->position().y + head->GetComponent<MeshRenderer>()->resolvedMesh()->boundsMax.y, 1.8f, 0.03f);
    // Swinging the upper leg forward (negative x) moves the foot forward.
    FindBone(root->transform(), "UpperLeg.L")->setLocalEulerAngles({-40, 0, 0});
    EXPECT_GT(foot->position().z, 0.2f);

    fig->colors.helmet = {0.3f, 0.3f, 0.2f, 1};
    fig->colors.shirt = {1, 0, 0, 1};
    // Hands the changed colours to the joints that were already built. The helmet, switched off
    // until now, has to appear, and the shirt colour ends up on the Spine joint.
    fig->ApplyColors();
    EXPECT_TRUE(FindBone(root->transform(), "Helmet")->gameObject()->activeSelf());
    EXPECT_EQ(FindBone(root->transform(), "Spine")->GetComponent<MeshRenderer>()->material.color, eng::Color(1, 0, 0, 1));
}

TEST_F(RenderComponents, HumanoidJsonLoadsAsAPrefabWithoutBuildingTwice) {
    HumanoidColors colors;
    colors.pants = {0, 0, 1, 1};
    // The joints as JSON, as if they had been written into the prefab by hand. The pants colour is
    // given both here and in the component's fields.
    nlohmann::json hips = HumanoidObjectJson(colors);
    nlohmann::json prefab = {{"name", "Enemy"},
                             {"components", {{{"type", "HumanoidFigure"}, {"fields", {{"colors", {{"pants", {0, 0, 1, 1}}}}}}}}},
                             {"children", {hips}}};
    Write("prefabs/Enemy.json", prefab.dump());
    // The same component without any joints in the file, to check the other way: it has to build
    // them itself.
    Write("prefabs/Bare.json", R"({"name": "Bare", "components": [{"type": "HumanoidFigure"}]})");
    Write("scenes/Start.json", R"({"objects": [{"prefab": "Enemy", "name": "E1", "position": [3, 0, 0]},
                                               {"prefab": "Bare", "name": "E2"}]})");
    // The last log line is added to help explain a failed load. The check for an empty log is
    // needed because back() on an empty list is undefined.
    ASSERT_TRUE(world.LoadSceneNow("Start")) << (eng::Log::Captured().empty() ? "" : eng::Log::Captured().back());
    eng::GameObject* e = world.Find("E1");
    ASSERT_TRUE(e);
    // One child is the authored Hips. A figure that built its joints again would have two.
    ASSERT_EQ(e->transform()->childCount(), 1) << "the authored joints are used, not built again";
    eng::Transform* foot = e->transform()->Find("Hips/UpperLeg.R/LowerLeg.R/Foot.R");
    ASSERT_TRUE(foot);
    // The object is placed at x = 3, and the right foot stands 0.1 to the side of the body's
    // middle.
    EXPECT_NEAR(foot->position().x, 3.1f, 1e-4f);
    auto* leg = e->transform()->Find("Hips/UpperLeg.R")->GetComponent<MeshRenderer>();
    EXPECT_EQ(leg->material.color, eng::Color(0, 0, 1, 1));
    EXPECT_EQ(leg->mesh, "humanoid.upperleg");
    // A figure with no authored joints builds them when the scene wakes it.
    ASSERT_TRUE(world.Find("E2"));
    EXPECT_TRUE(world.Find("E2")->transform()->Find("Hips/Spine/Head"));
    EXPECT_TRUE(world.Find("E2/Hips/Spine/Head")) << "and they are found by path like any object";
}

TEST_F(RenderComponents, SceneRenderSettingsLoadAndBadBlocksKeepDefaults) {
    world.AddSystem(std::make_unique<RenderSystem>());  // headless
    // The shadow map size is far out of range on purpose, while the other two fields are good. The
    // good ones must still take effect.
    Write("scenes/Start.json", R"({"settings": {"render": {"fogDensity": 0.02, "skyTop": [0, 0, 1],
        "shadowMapSize": 99999}}, "objects": []})");
    Write("scenes/Level.json", R"({"settings": {"render": {"fogDensity": "thick"}}, "objects": []})");
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    const RenderSettings& rs = RenderSettings::Current();
    EXPECT_FLOAT_EQ(rs.fogDensity, 0.02f);
    // The file gives three numbers for the colour, and alpha is filled in as 1.
    EXPECT_EQ(rs.skyTop, eng::Color(0, 0, 1, 1));
    EXPECT_EQ(rs.ambient, RenderSettings{}.ambient) << "fields left out keep their defaults";
    // A number out of range is brought down from 99999 to 4096 and logged, while a value of the
    // wrong type, as in the next scene, makes the block fall back to its defaults.
    EXPECT_EQ(rs.shadowMapSize, 4096);
    EXPECT_TRUE(eng::Log::Seen("shadowMapSize"));

    ASSERT_TRUE(world.LoadSceneNow("Level")) << "a bad look is no reason to refuse the level";
    // The scene before this one set 0.02, so this also shows that its look does not carry over
    // into a scene whose own block is bad.
    EXPECT_FLOAT_EQ(RenderSettings::Current().fogDensity, RenderSettings{}.fogDensity);
    bool named = false;
    for (auto& l : eng::Log::Captured())
        named |= l.find("Level") != std::string::npos && l.find("fogDensity") != std::string::npos;
    EXPECT_TRUE(named) << "the log line names the scene and the field";

    // A list in place of the block and an unknown field are both refused, but null is accepted,
    // which lets a scene leave the block out.
    EXPECT_FALSE(RenderSettings::Load(nlohmann::json::array(), "X"));
    EXPECT_FALSE(RenderSettings::Load({{"noSuchField", 1}}, "X"));
    EXPECT_TRUE(RenderSettings::Load(nullptr, "X"));
}

TEST_F(RenderComponents, SceneFilesAuthorRenderComponents) {
    Write("scenes/Start.json", R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fields":
        {"fieldOfView": 45, "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0], "depth": 3}}]},
      {"name": "Crate", "components": [{"type": "MeshRenderer", "fields":
        {"mesh": "crate", "material": {"color": [1, 0.5, 0.5], "textureName": "checker", "tiling": [2, 2]},
         "castShadows": false}}]},
      {"name": "Sun", "rotation": [50, 0, 0], "components": [{"type": "Light", "fields": {"intensity": 1.2}}]},
      {"name": "Line", "components": [{"type": "LineRenderer", "fields": {"points": [[0, 0, 0], [1, 2, 3]]}}]},
      {"name": "Dmg", "components": [{"type": "TextMesh3D", "fields": {"text": "-25", "size": 0.5}}]},
      {"name": "Fx", "components": [{"type": "ParticleBurst", "fields": {"emissionRate": 12, "playOnEnable": true}}]},
      {"name": "Rig", "components": [{"type": "FollowCamera", "fields": {"target": "Sun", "moveSpeed": 15}}]}
    ]})");
    world.AddSystem(std::make_unique<RenderSystem>());
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    // The file writes this setting as a word, and the reader turns it into the enum value.
    EXPECT_EQ(cam->clearFlags, CameraClear::SolidColor);
    auto* mr = world.Find("Crate")->GetComponent<MeshRenderer>();
    EXPECT_EQ(mr->material.tiling, eng::Vec2(2, 2));
    EXPECT_FALSE(mr->castShadows);
    EXPECT_FLOAT_EQ(Light::main()->intensity, 1.2f);
    EXPECT_EQ(world.Find("Line")->GetComponent<LineRenderer>()->positionCount(), 2);
    // No step has run yet, so the 12 particles were emitted while the scene loaded, because
    // playOnEnable is set.
    EXPECT_EQ(world.Find("Fx")->GetComponent<ParticleBurst>()->aliveCount(), 12);
    // The file names the target by its object, and loading turns the name into a link to that
    // object's transform.
    EXPECT_EQ(world.Find("Rig")->GetComponent<FollowCamera>()->target.get(), world.Find("Sun")->transform());
    // Headless frames run every phase but drawing; screenshots refuse politely.
    Step(10);
    // A refusal has three parts: false is returned, the log says why, and no file is left behind,
    // not even an empty one.
    EXPECT_FALSE(SaveScreenshot((dir / "shot.png").string()));
    EXPECT_TRUE(eng::Log::Seen("headless"));
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

}  // namespace

// The mini map's camera is made anew with every level; a destroyed one must give its pixels back
// (replaying levels for an hour grew the process by a render target per level).
TEST_F(RenderComponents, DestroyedTextureCameraReleasesItsPixels) {
    eng::GameObject* go = world.CreateObject("MapCam");
    auto* cam = go->AddComponent<Camera>();
    cam->targetTexture = true;
    cam->targetWidth = cam->targetHeight = 256;
    // Asking for the id makes the texture, with room for 256 * 256 * 4 = 262144 bytes.
    uint32_t id = cam->textureId();
    ASSERT_NE(id, 0u);
    EXPECT_GE(TextureStore::Get(id)->rgba.capacity(), size_t(256 * 256 * 4));
    world.Destroy(go);
    Step();
    // Looked up again by id, as the camera that filled the texture is gone and the entry has been
    // changed since.
    TextureData* td = TextureStore::Get(id);
    ASSERT_NE(td, nullptr) << "the id stays valid for widgets that still name it";
    EXPECT_EQ(td->width, 1);
    // Capacity is checked because a vector made smaller keeps its memory until it is told to give
    // it up. One pixel needs 4 bytes, so 16 leaves a little room for how the library rounds.
    EXPECT_LE(td->rgba.capacity(), size_t(16));
}
