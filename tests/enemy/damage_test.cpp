// Damage to enemies: body-part multipliers, death at exactly zero, the alert-range hit flag, who
// hears of a kill, the floating damage number and the drop list.
#include "tests/enemy/enemy_fixture.h"

#include "core/mission_report.h"

namespace enemytest {
namespace {

// A stand-in for the level's mission controller.
class FakeMissions : public eng::Component, public Mission::IMissionReport {
public:
    Mission::MissionType current = Mission::MissionType::None;
    // Keeps every report in order, repeats included, so comparing the whole list catches a doubled
    // report as well as a wrong one.
    std::vector<Mission::MissionType> reports;
    Mission::MissionType CurrentMissionType() const override { return current; }
    void UpdateMission(Mission::MissionType t) override { reports.push_back(t); }
};

// Adds a player to the enemy level. The waves handler is left out unless a test calls AddWaves, so
// waves stays null in the others.
class DamageTest : public EnemyLevel {
protected:
    Waves::WavesHandler* waves = nullptr;
    void SetUp() override {
        EnemyLevel::SetUp();
        MakePlayer();
    }
    // The kill count read by the tests is a static of WavesHandler, so their exact totals depend
    // on it standing at zero when the test begins.
    void AddWaves() {
        eng::GameObject* w = world->CreateObject("Waves");
        waves = w->AddComponent<Waves::WavesHandler>();
    }
};

TEST_F(DamageTest, HeadAndBodyMultipliersScaleAPlayerHit) {
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    // Enough health that neither hit kills, leaving the plain differences to be read.
    e->currentHealth = 1000.f;
    Part(e, "Head/HeadHit")->ApplyDamage(25.f, playerObj->transform(), false, Generic::InventoryType::M4);
    // The head doubles damage: 25 becomes 50 and 1000 drops to 950. The body hit below counts
    // once, giving 925.
    EXPECT_FLOAT_EQ(e->currentHealth, 950.f);
    DamageManager* body = Part(e, "Spine/BodyHit");
    body->ApplyDamage(25.f, playerObj->transform(), false, Generic::InventoryType::M4);
    EXPECT_FLOAT_EQ(e->currentHealth, 925.f);
    EXPECT_EQ(body->currentDetail.hitBodyPart, BodyPart::Body);
    EXPECT_EQ(body->currentDetail.hitWeaponType, Generic::InventoryType::M4);
    // The struck part records its own transform as the place hit, and the player's as the
    // attacker.
    EXPECT_EQ(body->currentDetail.hitTransform.get(), body->transform());
    EXPECT_EQ(body->currentDetail.attackerTransfrom.get(), playerObj->transform());
}

TEST_F(DamageTest, CharacterPackageHitsArriveThroughTheHittableInterface) {
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    e->currentHealth = 500.f;
    eng::GameObject* head = e->transform()->Find("Head/HeadHit")->gameObject();
    character::IHittable* h = character::FindHittable(head);
    ASSERT_NE(h, nullptr);
    // This interface passes the weapon as a plain number, which must come out as the matching
    // inventory type. The head multiplier still applies: 10 becomes 20, and 500 drops to 480.
    h->OnWeaponHit(10.f, playerObj->transform(), false, 58);
    EXPECT_FLOAT_EQ(e->currentHealth, 480.f);
    EXPECT_EQ(Part(e, "Head/HeadHit")->currentDetail.hitWeaponType, Generic::InventoryType::MP5);
}

TEST_F(DamageTest, PartWithoutEnemyAboveIgnoresDamage) {
    eng::GameObject* lone = world->CreateObject("Crate");
    auto* dm = lone->AddComponent<DamageManager>();
    dm->ApplyDamage(50.f, nullptr, false, Generic::InventoryType::M4);
    // With no enemy among its parents the part drops the hit before recording it, so the detail
    // keeps its initial zero.
    EXPECT_FLOAT_EQ(dm->currentDetail.damageValue, 0.f);
}

TEST_F(DamageTest, DamageOfExactlyTheRemainingHealthKills) {
    AddWaves();
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    e->currentHealth = 40.f;
    // A raw pointer would dangle after the frame ends. The Ref turns false once the object is
    // destroyed, while e stays usable up to that point.
    eng::Ref<Enemy> ref = e;
    Part(e, "Spine/BodyHit")->ApplyDamage(20.f, playerObj->transform(), false, Generic::InventoryType::M4);
    EXPECT_FALSE(e->isDied);
    // The first hit leaves 20 and the enemy alive. This one brings health to exactly 0, so death
    // must include zero and not wait for a negative value.
    Part(e, "Spine/BodyHit")->ApplyDamage(20.f, playerObj->transform(), false, Generic::InventoryType::M4);
    EXPECT_TRUE(e->isDied);
    EXPECT_EQ(e->currentState, State::Death);
    EXPECT_TRUE(eng::Log::Seen("Death"));
    Frames(1);
    EXPECT_FALSE(ref) << "the dead enemy's object is destroyed at the end of the frame";
    EXPECT_EQ(Waves::WavesHandler::killedEnemies, 1);
}

TEST_F(DamageTest, FurtherDamageAfterDeathIsIgnored) {
    AddWaves();
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    e->currentHealth = 10.f;
    DamageManager* body = Part(e, "Spine/BodyHit");
    body->ApplyDamage(50.f, nullptr, false, Generic::InventoryType::M4);
    // No frame passes between the hits, so the dead enemy and its parts still exist and the second
    // hit does arrive. It must not count as another kill.
    body->ApplyDamage(50.f, nullptr, false, Generic::InventoryType::M4);
    EXPECT_EQ(Waves::WavesHandler::killedEnemies, 1);
}

struct AlertCase {
    float distance;
    bool wantHit;
};
class HitFlag : public DamageTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(HitFlag, SetOnlyFromBeyondTheAlertRange) {
    // The gun's range (20) becomes the alert range once drawn.
    Enemy* e = MakeEnemy({0, 0, GetParam().distance}, Behaviour::CoverAttack, State::None);
    // Time for the gun to be drawn. The assertion below stops the test if the alert range has not
    // changed, since the cases are chosen around 20.
    Seconds(1.6f);
    ASSERT_FLOAT_EQ(e->alertDistance, 20.f);
    Part(e, "Spine/BodyHit")->ApplyDamage(5.f, playerObj->transform(), false, Generic::InventoryType::M4);
    EXPECT_EQ(e->isHit, GetParam().wantHit);
}
// The middle cases, 19.9 and 21, pin the switch close to 20, and the outer ones show that it holds
// further away.
INSTANTIATE_TEST_SUITE_P(Damage, HitFlag, ::testing::Values(AlertCase{10.f, false}, AlertCase{19.9f, false},
                                                             AlertCase{21.f, true}, AlertCase{40.f, true}));

struct KillCase {
    const char* name;
    bool gangster;
    WeaponType weapon;
    Mission::MissionType mission;
    // When false no mission handler exists in the world, and wantReports is not compared.
    bool withMissions;
    int wantWaveKills;
    std::vector<Mission::MissionType> wantReports;
};
class KillReport : public DamageTest, public ::testing::WithParamInterface<KillCase> {};

// The cases fix the order of the rules. A gangster is settled first, and reports only in a rescue
// mission; next a sniper in a sniper mission is reported; anyone else is a wave kill. A gangster
// with a sniper rifle in a sniper mission therefore counts nowhere.
TEST_P(KillReport, FirstMatchingRuleOnly) {
    const KillCase& c = GetParam();
    AddWaves();
    FakeMissions* missions = nullptr;
    if (c.withMissions) {
        missions = world->CreateObject("Missions")->AddComponent<FakeMissions>();
        missions->current = c.mission;
    }
    GunSetup gun;
    gun.type = c.weapon;
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None, gun);
    e->isGangster = c.gangster;
    Seconds(1.6f);
    // One hit large enough to kill. The killing weapon is a sniper rifle in every case, so the
    // rifleman case shows that the rule looks at the enemy's own weapon, not at the one that
    // killed it.
    Part(e, "Spine/BodyHit")->ApplyDamage(500.f, nullptr, false, Generic::InventoryType::Sniper);
    EXPECT_EQ(Waves::WavesHandler::killedEnemies, c.wantWaveKills);
    if (missions) {
        EXPECT_EQ(missions->reports, c.wantReports);
    }
}
// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Damage, KillReport,
    ::testing::Values(
        KillCase{"sniperOutsideSniperMissionIsAWaveKill", false, WeaponType::Sniper, Mission::MissionType::BombPlant,
                 true, 1, {}},
        KillCase{"sniperWithoutMissionHandlerIsAWaveKill", false, WeaponType::Sniper, Mission::MissionType::None,
                 false, 1, {}},
        KillCase{"sniperInSniperMission", false, WeaponType::Sniper, Mission::MissionType::SniperEnemy, true, 0,
                 {Mission::MissionType::SniperEnemy}},
        KillCase{"gangsterInRescue", true, WeaponType::AK47, Mission::MissionType::HostageRescue, true, 0,
                 {Mission::MissionType::HostageRescue}},
        KillCase{"gangsterOutsideRescueTellsNobody", true, WeaponType::Sniper, Mission::MissionType::SniperEnemy,
                 true, 0, {}},
        KillCase{"riflemanInSniperMissionIsAWaveKill", false, WeaponType::AK47, Mission::MissionType::SniperEnemy,
                 true, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageTest, DamageNumberOfTwoHitsGoesOneSecondAfterTheFirst) {
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    e->currentHealth = 1000.f;
    eng::GameObject* textObj = world->CreateObject("HealthText", e->transform());
    textObj->transform()->setLocalPosition({0, 2.f, 0});
    auto* text = textObj->AddComponent<render::TextMesh3D>();
    // Hidden at first, so the first hit has to switch it on.
    textObj->SetActive(false);
    e->healthText = text;
    DamageManager* body = Part(e, "Spine/BodyHit");
    body->ApplyDamage(7.4f, nullptr, false, Generic::InventoryType::M4);
    // Damage is rounded to a whole number and padded to two digits: 7.4 shows as 07, and 12.6
    // below as 13. Each hit replaces the text, so the sum of 20 never appears.
    EXPECT_EQ(text->text, "-07");
    EXPECT_TRUE(textObj->activeSelf());
    Seconds(0.5f);
    EXPECT_NEAR(textObj->transform()->localPosition().y, 2.5f, 0.05f) << "floats up one unit per second";
    body->ApplyDamage(12.6f, nullptr, false, Generic::InventoryType::M4);
    EXPECT_EQ(text->text, "-13");
    // Now 0.95 s after the first hit. The second hit does not restart the clock, or the number
    // would stay up until 1.5 s.
    Seconds(0.45f);
    EXPECT_TRUE(textObj->activeSelf());
    Seconds(0.1f);  // just past one second after the first hit
    EXPECT_FALSE(textObj->activeSelf());
}

TEST_F(DamageTest, DropListDrawsDistinctKindsAndEnds) {
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    using IT = Generic::InventoryType;
    e->onDeathDropList = {IT::Health, IT::Drinks, IT::Foods, IT::Shield};
    // Repeated because one draw could differ by luck. Picking two of four kinds with repeats
    // allowed would pass all 20 rounds only about 0.3% of the time.
    for (int i = 0; i < 20; ++i) {
        auto list = e->getRandomList(2);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_NE(list[0], list[1]);
    }
    // Must come before the whole-list request below, whose warning would otherwise already be in
    // the log.
    EXPECT_FALSE(eng::Log::Seen("Update Death drop list"));

    // Three entries but one kind: the draw ends with the one kind it can find.
    e->onDeathDropList = {IT::Health, IT::Health, IT::Health};
    // A second distinct kind does not exist here, so the draw has to give up with one entry
    // instead of searching forever.
    EXPECT_EQ(e->getRandomList(2), std::vector<IT>{IT::Health});
    e->onDeathDropList = {IT::Health, IT::Drinks};
    EXPECT_EQ(e->getRandomList(2).size(), 2u);
    // The searched text has to match the logged message letter for letter, spelling included.
    EXPECT_TRUE(eng::Log::Seen("Update Death drop list or minimize your lenght")) << "asked for the whole list";
    e->onDeathDropList.clear();
    // An empty list yields nothing, whether two items or none are asked for.
    EXPECT_TRUE(e->getRandomList(2).empty());
    EXPECT_TRUE(e->getRandomList(0).empty());
}

}  // namespace
}  // namespace enemytest
