/*
 * Changes the player's profile and keeps it in stored settings as one JSON text. The cash, coin,
 * XP and spin methods save at once; the setters for settings, statistics and achievements only
 * mark the profile dirty, and Flush, FlushAll or FlushDue write it later. Restore lays the stored
 * text over the authored asset, either completely or not at all. Each instance joins the Live list
 * when constructed and leaves it when destroyed, which is how the static flush methods find it.
 * The last two functions turn a statistic into display text and a fill fraction.
 */
#include "core/player_profile.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "platform/engine/format.h"
#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"

using json = nlohmann::json;

void MainMenuManager::addCash(int quantity) {
    eng::Log::Info(std::to_string(quantity) + " cash Added");
    mainMenuDetails.totalCash += quantity;
    Save();
}

void MainMenuManager::consumeCash(int quantity) {
    if (mainMenuDetails.totalCash <= 0) mainMenuDetails.totalCash = 0;
    else mainMenuDetails.totalCash -= quantity;
    Save();
}

void MainMenuManager::addCoins(int quantity) {
    mainMenuDetails.totalCoins += quantity;
    Save();
}

void MainMenuManager::consumeCoins(int quantity) {
    if (mainMenuDetails.totalCoins <= 0) mainMenuDetails.totalCoins = 0;
    else mainMenuDetails.totalCoins -= quantity;
    Save();
}

void MainMenuManager::addXP(int quantity) {
    mainMenuDetails.totalXP += quantity;
    Save();
}

void MainMenuManager::addSpins(int quantity) {
    mainMenuDetails.totalSpins += quantity;
    Save();
}

void MainMenuManager::consumeSpin() {
    if (mainMenuDetails.totalSpins <= 0) mainMenuDetails.totalSpins = 0;
    mainMenuDetails.totalSpins -= 1;
    Save();
}

void MainMenuManager::SetGraphicsSettingsLevel(GraphicsSettings level) {
    mainMenuDetails.graphicsSettings = level;
    MarkDirty();
}

void MainMenuManager::IsSoundOn(bool on) { mainMenuDetails.isSoundsON = on; MarkDirty(); }
Corventa::Sprite* MainMenuManager::getSoundIcon(bool isOn) const {
    return isOn ? mainMenuDetails.SoundOffIcon : mainMenuDetails.SoundOnIcon;
}
void MainMenuManager::SoundVolume(float v) { mainMenuDetails.soundsVolume = v; MarkDirty(); }
void MainMenuManager::MusicVolume(float v) { mainMenuDetails.musicVolume = v; MarkDirty(); }
void MainMenuManager::IsMusicOn(bool on) { mainMenuDetails.isMusicON = on; MarkDirty(); }
void MainMenuManager::SensitivityValue(float v) { mainMenuDetails.sensitivityValue = v; MarkDirty(); }
void MainMenuManager::UnlockedLevel(int v) { mainMenuDetails.unlockedLevels = v; MarkDirty(); }
void MainMenuManager::SelectedLevel(int v) { mainMenuDetails.selectedLevel = v; MarkDirty(); }
void MainMenuManager::SelectedMission(int v) { mainMenuDetails.selectedMission = v; MarkDirty(); }

// Adds to the first statistic of the type and stops there. A type without a record changes nothing
// and does not mark the profile dirty.
void MainMenuManager::UpdateStatistics(Corventa::Statistics::Type _dataType, int addValue) {
    for (StatsData& s : gameStats) {
        if (s.type != _dataType) continue;
        // Widen so a huge addition cannot wrap past the cap.
        long long next = (long long)s.current + addValue;
        // With max 100, current 95 and addValue 10, next is 105 and 100 is stored. Negative
        // additions are limited only by the int range.
        s.current = int32_t(std::min<long long>(s.max, std::max<long long>(next, INT_MIN)));
        MarkDirty();
        return;
    }
}

// Completed records are skipped, so among several achievements of one type the count goes to the
// first still open. The sum is held only to the int range, and isCompleted is not set here.
void MainMenuManager::UpdateAchievements(Corventa::Achievements::Type _dataType, int addValue) {
    for (auto& a : gameAchievements) {
        if (a.isCompleted || a.type != _dataType) continue;
        long long next = (long long)a.current + addValue;
        a.current = int32_t(std::clamp<long long>(next, INT_MIN, INT_MAX));
        MarkDirty();
        return;
    }
}

// ---- persistence ----

namespace {
// The settings record as saved: every described field but the pictures, which come from the
// authored asset.
constexpr const char* kPictures[] = {"SoundOnIcon", "SoundOffIcon"};

json DetailsToJson(const MainMenuDetails& d) {
    json o = eng::ToJson(d);
    for (const char* k : kPictures) o.erase(k);
    return o;
}

// Fills d in place and may throw partway, so the caller passes a copy it can drop.
void DetailsFromJson(const json& o, MainMenuDetails& d) {
    if (!o.is_object()) throw std::runtime_error("\"details\" is not an object");
    json fields = o;
    // Erased on reading as well, so a save that does carry picture entries cannot replace the
    // authored ones.
    for (const char* k : kPictures) fields.erase(k);
    const GraphicsSettings graphics = d.graphicsSettings;
    // Gives the reader the store, the key and the field it is working on, as context for its
    // errors.
    eng::LoadContext ctx;
    ctx.file = eng::StoredSettings::StorePath();
    ctx.objectPath = MainMenuManager::kProfileKey;
    ctx.field = "details";
    eng::FromJson(fields, d, ctx);
    // A level outside the settings screen's choices keeps the one there was.
    if (int(d.graphicsSettings) < 0 || int(d.graphicsSettings) > 2) d.graphicsSettings = graphics;
}

// Reads one value if it is there and of the right kind; a wrong kind is an error.
template <class T>
void ReadValue(const json& o, const char* key, T& out) {
    auto it = o.find(key);
    // A missing key leaves out as it was, so a save without this value keeps the authored one.
    if (it == o.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is not a bool");
        out = it->get<bool>();
    } else {
        if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
        // Accepts any JSON number: 3.7 read into an int becomes 3.
        out = it->get<T>();
    }
}

// The authored record a saved one belongs to: same place and kind and title, else the first
// unclaimed one of that kind and title (the authored list may have been reordered since).
template <class R>
R* Match(std::vector<R>& list, std::vector<bool>& used, size_t index, int type, const std::string& title) {
    // A claimed record never fits again, so two saved records with the same kind and title land on
    // two different authored ones.
    auto fits = [&](size_t i) { return !used[i] && int(list[i].type) == type && list[i].Title == title; };
    if (index < list.size() && fits(index)) { used[index] = true; return &list[index]; }
    // If the authored list changed from A, B to B, A, saved record 0 (A) does not fit place 0 and
    // is found at place 1.
    for (size_t i = 0; i < list.size(); ++i)
        if (fits(i)) { used[i] = true; return &list[i]; }
    return nullptr;
}
}  // namespace

MainMenuManager::MainMenuManager() { Live().push_back(this); }
// The copy needs its own entry in Live, or the static flushes would miss it. The dirty flag and
// the last saved text are not taken over from the source.
MainMenuManager::MainMenuManager(const MainMenuManager& o)
    : eng::Asset(o), mainMenuDetails(o.mainMenuDetails), gameStats(o.gameStats), gameAchievements(o.gameAchievements) {
    Live().push_back(this);
}
MainMenuManager& MainMenuManager::operator=(const MainMenuManager& o) {
    eng::Asset::operator=(o);
    mainMenuDetails = o.mainMenuDetails;
    gameStats = o.gameStats;
    gameAchievements = o.gameAchievements;
    // Both objects are already in Live, so only the contents change hands; marking dirty gets the
    // new contents written by the next flush.
    MarkDirty();
    return *this;
}
MainMenuManager::~MainMenuManager() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::vector<MainMenuManager*>& MainMenuManager::Live() {
    // Never destroyed: the asset store's own static outlives a plain static made after it, and
    // the profile assets it frees at exit take themselves off this list.
    static auto* live = new std::vector<MainMenuManager*>();
    return *live;
}

void MainMenuManager::MarkDirty() {
    // Keeps the time of the first unsaved change, so a steady run of changes cannot put the save
    // off. With a delay of 2, changes at 10.0 and 11.5 are due at 12.0.
    if (dirty_) return;
    dirty_ = true;
    dirtySince_ = eng::Time::unscaledTimeAsDouble();
}

void MainMenuManager::Flush() const {
    if (dirty_) Save();
}

void MainMenuManager::FlushAll() {
    for (MainMenuManager* m : Live()) m->Flush();
}

void MainMenuManager::FlushDue(double now, double delay) {
    for (MainMenuManager* m : Live())
        if (m->dirty_ && now - m->dirtySince_ >= delay) m->Save();
}

// Clears the dirty flag before comparing texts, so a profile that was changed and changed back
// stops being due without a write.
void MainMenuManager::Save() const {
    dirty_ = false;
    json stats = json::array();
    // Only progress is saved, with type and Title to find the record again; a statistic's max and
    // text type stay with the authored asset.
    for (const StatsData& s : gameStats)
        stats.push_back({{"type", int(s.type)}, {"Title", s.Title}, {"current", s.current}});
    json ach = json::array();
    for (const auto& a : gameAchievements)
        ach.push_back({{"type", int(a.type)}, {"Title", a.Title}, {"current", a.current},
                       {"isCompleted", a.isCompleted}, {"isRewadCollect", a.isRewadCollect}});
    json doc{{"version", 1}, {"details", DetailsToJson(mainMenuDetails)}, {"stats", stats}, {"achievements", ach}};
    std::string text = doc.dump();
    // An equal text is skipped only while the key still exists, so a profile whose key was deleted
    // is written again.
    if (text == lastSaved_ && eng::StoredSettings::HasKey(kProfileKey)) return;
    eng::StoredSettings::SetString(kProfileKey, text);
    lastSaved_ = std::move(text);
}

// Without a stored profile the authored values stay. The JSON is applied to local copies, which
// replace the members only after the last check has passed.
void MainMenuManager::Restore() {
    if (!eng::StoredSettings::HasKey(kProfileKey)) return;
    std::string text = eng::StoredSettings::GetString(kProfileKey);
    // Parse into copies first: a broken save must not leave the profile half-restored.
    MainMenuDetails details = mainMenuDetails;
    std::vector<StatsData> stats = gameStats;
    auto achievements = gameAchievements;
    try {
        // With the nesting limit of every outside JSON: copies of a value recurse.
        json doc;
        std::string why;
        if (!eng::ParseJsonText(text, doc, why, /*comments=*/false)) throw std::runtime_error(why);
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        // Each of the three sections is optional; one that is absent leaves the authored values in
        // place.
        if (doc.contains("details")) DetailsFromJson(doc["details"], details);
        if (doc.contains("stats")) {
            const json& list = doc["stats"];
            if (!list.is_array()) throw std::runtime_error("\"stats\" is not a list");
            std::vector<bool> used(stats.size(), false);
            for (size_t i = 0; i < list.size(); ++i) {
                const json& r = list[i];
                // A missing type or Title reads as null here, which fails the kind test and so
                // rejects the whole save instead of just this record.
                if (!r.is_object() || !r.value("type", json()).is_number_integer() || !r.value("Title", json()).is_string())
                    throw std::runtime_error("statistic " + std::to_string(i) + " is malformed");
                StatsData* s = Match(stats, used, i, r["type"].get<int>(), r["Title"].get<std::string>());
                if (!s) continue;  // no longer authored: dropped
                int cur = s->current;
                ReadValue(r, "current", cur);
                // The authored max may have been lowered since the save: a saved 80 against a max
                // of 50 becomes 50.
                s->current = std::min(cur, s->max);
            }
        }
        if (doc.contains("achievements")) {
            const json& list = doc["achievements"];
            if (!list.is_array()) throw std::runtime_error("\"achievements\" is not a list");
            std::vector<bool> used(achievements.size(), false);
            for (size_t i = 0; i < list.size(); ++i) {
                const json& r = list[i];
                if (!r.is_object() || !r.value("type", json()).is_number_integer() || !r.value("Title", json()).is_string())
                    throw std::runtime_error("achievement " + std::to_string(i) + " is malformed");
                auto* a = Match(achievements, used, i, r["type"].get<int>(), r["Title"].get<std::string>());
                // As with the statistics, a saved achievement that matches no authored one is
                // dropped.
                if (!a) continue;
                ReadValue(r, "current", a->current);
                ReadValue(r, "isCompleted", a->isCompleted);
                ReadValue(r, "isRewadCollect", a->isRewadCollect);
            }
        }
    } catch (const std::exception& e) {
        // Keep the unreadable text aside so nothing the player had is thrown away.
        std::string aside = std::string(kProfileKey) + ".broken";
        eng::Log::Error("stored profile \"" + std::string(kProfileKey) + "\" in " + eng::StoredSettings::StorePath() +
                        " is unreadable (" + e.what() + "); kept as \"" + aside + "\", using the authored profile");
        // The copy is stored before the original key is deleted. With the key gone, the next Save
        // writes a fresh profile instead of being skipped.
        eng::StoredSettings::SetString(aside, text);
        eng::StoredSettings::DeleteKey(kProfileKey);
        return;
    }
    mainMenuDetails = details;
    gameStats = std::move(stats);
    gameAchievements = std::move(achievements);
    // Remembering the loaded text lets a Save that would produce exactly the same text skip the
    // write.
    lastSaved_ = text;
}

// ---- display ----

std::string StatDisplayText(const StatsData& s) {
    if (s.textType == Corventa::Statistics::TextType::Time)
        return eng::fmt::HoursMinutesSeconds(s.current) + " / " + eng::fmt::HoursMinutesSeconds(s.max);
    return eng::fmt::Two(s.current) + " / " + eng::fmt::Two(s.max);
}

// Dividing as floats keeps the fraction, so 25 of 50 gives 0.5. A max of 0 gives an empty bar
// instead of a division by zero.
float StatFill(const StatsData& s) { return s.max != 0 ? float(s.current) / float(s.max) : 0.f; }
