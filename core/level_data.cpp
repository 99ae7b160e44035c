/*
 * Loads the campaign, places the selected level's layout in the scene and checks the whole
 * campaign for mistakes. LevelLoader::Awake takes the level number from Globals, gives the hub
 * that level's settings and then has BuildLayout turn the level's prefab and overrides into an
 * object under the loader. CheckCampaign runs the same BuildLayout on each level without a parent,
 * inspects the components of the result and discards it. Build errors travel as exceptions up to
 * these two callers, which log them or collect them as text.
 */
#include "core/level_data.h"

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"

namespace Corventa {

namespace {
constexpr const char* kCampaignAsset = "Campaign";

std::string CampaignFile() { return eng::Content::Path(std::string("assets/") + kCampaignAsset + ".json"); }

std::string LevelWhere(const LevelData& level, int number) {
    return CampaignFile() + ": level " + std::to_string(number) + " \"" + level.name + "\"";
}

// Compares reflected type names, so the check needs no header of the component's class; components
// without type info are passed over. The object itself is searched before its children, and the
// first match ends the walk.
bool HasComponentNamed(eng::GameObject* go, std::string_view type) {
    for (auto& c : go->components())
        if (c->typeInfo() && c->typeInfo()->name == type) return true;
    for (eng::Transform* ch : go->transform()->children())
        if (HasComponentNamed(ch->gameObject(), type)) return true;
    return false;
}
int CountComponentsNamed(eng::GameObject* go, std::string_view type) {
    int n = 0;
    for (auto& c : go->components())
        if (c->typeInfo() && c->typeInfo()->name == type) ++n;
    for (eng::Transform* ch : go->transform()->children()) n += CountComponentsNamed(ch->gameObject(), type);
    return n;
}
}  // namespace

const Campaign* Campaign::Get() {
    std::string err;
    auto* c = static_cast<Campaign*>(eng::Assets::TryGet(typeid(Campaign), kCampaignAsset, &err));
    if (!c) eng::Log::Error("the campaign cannot be read: " + err);
    return c;
}

int Campaign::LevelCount() {
    try {
        const nlohmann::json j = eng::Content::ReadJson(CampaignFile());
        const nlohmann::json* levels = nullptr;
        // Each step checks the kind of value before going deeper, so a root, "fields" or "levels"
        // of the wrong kind leaves the pointer null and ends in the error below. An empty list
        // passes and counts as 0 without an error.
        if (j.is_object())
            if (auto f = j.find("fields"); f != j.end() && f->is_object())
                if (auto l = f->find("levels"); l != f->end() && l->is_array()) levels = &*l;
        if (!levels) throw eng::ContentError(CampaignFile() + ": no \"levels\" list in its \"fields\"");
        return int(levels->size());
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("the campaign cannot be read: ") + e.what());
        return 0;
    }
}

eng::GameObject* LevelLoader::BuildLayout(const LevelData& level, int number, eng::Transform* parent) {
    std::string where = LevelWhere(level, number);
    if (!level.layout) throw eng::ContentError(where + ": no layout");
    if (!level.overrides.is_object()) throw eng::ContentError(where + ": \"overrides\" must be an object");
    // Shaped like an object entry of a scene file, so the scene loader builds the layout and
    // applies the overrides by its own rules.
    nlohmann::json entry = {{"prefab", level.layout->name}, {"name", "Layout"}, {"overrides", level.overrides}};
    eng::LoadContext ctx;
    ctx.file = where;
    eng::GameObject* root = nullptr;
    // References written in overrides are paths inside the layout.
    ctx.resolve = [&root](std::string_view path) -> eng::GameObject* {
        if (!root) return nullptr;
        eng::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    };
    root = eng::SceneLoader::BuildObject(entry, parent, ctx);
    try {
        for (auto& f : ctx.fixups) f();
    } catch (...) {
        // The caller never receives the root when a fixup throws, so the half-wired layout has to
        // be discarded here.
        eng::SceneLoader::Discard(root);
        throw;
    }
    return root;
}

void LevelLoader::Awake() {
    const Campaign* campaign = Campaign::Get();
    if (!campaign || campaign->Count() == 0) return;
    int number = Globals::currentLevelNumber;
    if (!campaign->Level(number)) {
        eng::Log::Errorf("level %d is not in the campaign (1..%d): playing level 1", number, campaign->Count());
        number = 1;
        // The global is corrected too, so later readers of the current level number agree with the
        // level really placed.
        Globals::currentLevelNumber = 1;
    }
    const LevelData& level = *campaign->Level(number);
    GameController* hub = GameController::Instance();
    if (hub) {
        hub->level = number;
        // Points into the shared campaign asset, not at a copy, so the asset's level list must not
        // change while the hub holds it. The hub is filled before OnObjectBuilt below, so layout
        // code run by that call can already read the level.
        hub->levelData = &level;
        // A cover-path level moves the player along its points instead of letting it walk.
        hub->pathType = level.kind == LevelKind::CoverPath ? Generic::PathType::Cover : Generic::PathType::Free;
        if (hub->gameData) hub->gameData->StartLevel(level.startBombs, level.startDefuseKits);
    }
    eng::GameObject* layout = nullptr;
    try {
        layout = BuildLayout(level, number, transform());
    } catch (const eng::ContentError& e) {
        eng::Log::Error(e.what());
        // loadedLevel and layoutObject keep their old values here, although the hub already names
        // this level.
        return;
    }
    loadedLevel = number;
    layoutObject = layout;
    eng::World::Get().OnObjectBuilt(layout);
    eng::Log::Infof("level %d \"%s\" (%s)", number, level.name.c_str(), eng::EnumName(level.kind).c_str());
}

std::vector<std::string> CheckCampaign() {
    std::vector<std::string> errors;
    std::unique_ptr<eng::Asset> asset;
    try {
        // Loads an instance of its own instead of the shared one from Campaign::Get; the
        // unique_ptr frees it on return.
        asset = eng::Registry::LoadDataAsset(kCampaignAsset, CampaignFile());
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        return errors;
    }
    auto* campaign = dynamic_cast<Campaign*>(asset.get());
    if (!campaign) {
        errors.push_back(CampaignFile() + ": not a Campaign asset");
        return errors;
    }
    if (campaign->levels.empty()) errors.push_back(CampaignFile() + ": the campaign has no levels");
    for (int n = 1; n <= campaign->Count(); ++n) {
        const LevelData& lv = *campaign->Level(n);
        std::string where = LevelWhere(lv, n);
        if (lv.kind != LevelKind::Waves && lv.kind != LevelKind::Missions && lv.kind != LevelKind::CoverPath &&
            lv.kind != LevelKind::SkyDive)
            errors.push_back(where + ": kind " + eng::EnumName(lv.kind) + " is not playable yet");
        // The three tests together keep both ends within 0..50: 5 and 9 pass, 10 and 9 fail on the
        // order, 5 and 60 on the upper limit.
        if (lv.killTargetMin < 0 || lv.killTargetMax > 50 || lv.killTargetMin > lv.killTargetMax)
            errors.push_back(where + ": kill target must be 0 <= killTargetMin <= killTargetMax <= 50");
        if (lv.kind == LevelKind::Waves && lv.killTargetMax <= 0)
            errors.push_back(where + ": a waves level needs a kill target above 0");
        if (lv.startBombs < 0 || lv.startDefuseKits < 0)
            errors.push_back(where + ": startBombs and startDefuseKits cannot be negative");
        eng::GameObject* root = nullptr;
        try {
            root = LevelLoader::BuildLayout(lv, n, nullptr);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
            // There is no layout to inspect or discard, but the remaining levels are still
            // checked, so one run reports the problems of them all.
            continue;
        }
        if (lv.kind == LevelKind::Waves && !HasComponentNamed(root, "WavesHandler"))
            errors.push_back(where + ": a waves level's layout needs a WavesHandler");
        if (lv.kind == LevelKind::Missions && !HasComponentNamed(root, "MissionHandler"))
            errors.push_back(where + ": a missions level's layout needs a MissionHandler");
        if (lv.kind == LevelKind::CoverPath && CountComponentsNamed(root, "PlayerCoverPoint") < 2)
            errors.push_back(where + ": a cover-path level's layout needs at least two PlayerCoverPoints");
        if (lv.kind == LevelKind::SkyDive && !HasComponentNamed(root, "SkyDiver"))
            errors.push_back(where + ": a sky-dive level's layout needs a SkyDiver");
        if (lv.kind == LevelKind::SkyDive && lv.killTargetMax <= 0)
            errors.push_back(where + ": a sky-dive level needs a kill target above 0 for the fight on foot");
        eng::SceneLoader::Discard(root);
    }
    return errors;
}

}  // namespace Corventa
