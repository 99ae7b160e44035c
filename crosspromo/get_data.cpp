/*
 * Fills a row of thumbnail buttons with catalogue screenshots and opens the store link behind a
 * clicked one. Start hides the buttons and gives each its own click component, then Fill polls the
 * holder once per frame and hands the next free button to each newly arrived screenshot. Fill
 * writes the game's link at the same position in playStoreLinks, and OnBtnClick relies on that
 * pairing: position k of one list belongs to position k of the other.
 */
#include "crosspromo/get_data.h"

#include <algorithm>

#include "platform/engine/application.h"
#include "platform/engine/log.h"

std::vector<std::string> MoreGameDataHolder::StoreLinks() const {
    MoreGameData* d = MoreGameData::Instance();
    return d ? d->PlayStoreLink : std::vector<std::string>{};
}
std::vector<std::string> MoreGameDataHolder::ScreenshotUrls() const {
    MoreGameData* d = MoreGameData::Instance();
    return d ? d->GameScreenshot : std::vector<std::string>{};
}
MoreGameTexture MoreGameDataHolder::Screenshot(int index) const {
    MoreGameData* d = MoreGameData::Instance();
    return d && d->HasScreenshot(index) ? d->ScreenShots_Saved[size_t(index)] : MoreGameTexture{};
}
// Without a catalogue instance the holder reports an empty, finished catalogue, so a loop that
// polls it ends instead of waiting.
bool MoreGameDataHolder::Finished() const {
    MoreGameData* d = MoreGameData::Instance();
    return !d || d->Settled();
}

namespace {
// Tells its GetData which thumbnail was clicked (button events carry no argument).
struct ThumbnailClick : eng::Component {
    eng::Ref<GetData> owner;
    int index = 0;
    void Click() {
        if (GetData* g = owner.get()) g->OnBtnClick(index);
    }
};
}  // namespace

void GetData::Start() {
    // Static because readData keeps a raw pointer to it. The holder has no state and looks the
    // instance up on each call, so several GetData objects can share it.
    static MoreGameDataHolder catalogue;
    if (!readData && MoreGameData::Instance()) readData = &catalogue;
    playStoreLinks.assign(LevelThumbnails.size(), std::string());
    for (size_t i = 0; i < LevelThumbnails.size(); ++i) {
        ui::Button* b = LevelThumbnails[i].get();
        if (!b) continue;
        b->gameObject()->SetActive(false);  // shown when a screenshot arrives for it
        auto* click = b->gameObject()->AddComponent<ThumbnailClick>();
        click->owner = this;
        click->index = int(i);
        b->onClick.Add<&ThumbnailClick::Click>(click);
    }
    if (readData) StartRoutine(Fill());
}

eng::Routine GetData::Fill() {
    std::vector<bool> used;
    size_t slot = 0;
    while (readData && slot < LevelThumbnails.size()) {
        bool finished = readData->Finished();  // read first: what arrived before it counts
        std::vector<std::string> links = readData->StoreLinks();
        size_t games = readData->ScreenshotUrls().size();
        // The catalogue has no games until its document is parsed, so the flags grow with it and
        // marks already set are kept.
        used.resize(games, false);
        // Screenshots take the thumbnails in arrival order, so a missing one leaves no gap.
        for (size_t i = 0; i < games && slot < LevelThumbnails.size(); ++i) {
            if (used[i]) continue;
            MoreGameTexture t = readData->Screenshot(int(i));
            if (!t) continue;
            used[i] = true;
            playStoreLinks[slot] = i < links.size() ? links[i] : std::string();
            if (ui::Button* b = LevelThumbnails[slot].get()) {
                b->gameObject()->SetActive(true);
                if (auto* img = b->GetComponent<ui::Image>()) {
                    img->overrideSprite = MoreGameData::SpriteOf(t);
                    img->preserveAspect = true;
                }
            }
            // If game 3 arrives first and game 1 later, slot 0 shows game 3 and slot 1 shows game
            // 1. An empty button reference still uses up its slot.
            ++slot;
        }
        if (finished) co_return;
        co_await eng::NextFrame{};
    }
}

void GetData::OnBtnClick(int index) {
    if (index < 0 || size_t(index) >= LevelThumbnails.size()) return;
    ui::Button* target = LevelThumbnails[size_t(index)].get();
    for (size_t k = 0; k < LevelThumbnails.size() && k < playStoreLinks.size(); ++k) {
        // Positions that no screenshot has reached still hold the empty string from Start and are
        // skipped.
        if (LevelThumbnails[k].get() != target || playStoreLinks[k].empty()) continue;
        if (!eng::Application::OpenURL(playStoreLinks[k]))
            eng::Log::Warning("GetData: thumbnail " + std::to_string(k) + " has no safe https store link");
    }
}
