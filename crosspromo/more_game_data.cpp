/*
 * Loads the catalogue document, then its images, and serves the results to the panels that poll
 * them. Awake settles which object is the instance, Start begins the load, and Load moves the
 * state from Loading to Ready or Failed. Ready means that the texts are in place while images may
 * still be arriving; Settled becomes true when the pending count reaches zero. The per-game
 * vectors are parallel, so one index names the same game in each of them.
 */
#include "crosspromo/more_game_data.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

#include "crosspromo/catalogue.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/net/web_client.h"
#include "platform/render/draw2d.h"

namespace {

// Sprites of downloaded textures live for the run, like the textures themselves (the store
// never frees), so panels holding one never see it go.
std::unordered_map<uint32_t, std::unique_ptr<ui::Sprite>>& Sprites() {
    static std::unordered_map<uint32_t, std::unique_ptr<ui::Sprite>> s;
    return s;
}

}  // namespace

ui::Sprite* MoreGameData::SpriteOf(const MoreGameTexture& t) {
    if (!t) return nullptr;
    // Keyed by texture id, so repeated calls for one texture return the same sprite. The map holds
    // pointers, so a sprite keeps its address when the map grows.
    auto& slot = Sprites()[t.id];
    if (!slot) {
        slot = std::make_unique<ui::Sprite>();
        slot->name = "moregames:" + std::to_string(t.id);
        slot->texture = t.id;
        slot->width = float(t.width);
        slot->height = float(t.height);
        slot->nativeSize = {float(t.width), float(t.height)};
    }
    return slot.get();
}

void MoreGameData::Awake() {
    // A later object hands its URL to the surviving instance only if that one's load failed; a
    // load that is running or done is left alone.
    if (MoreGameData* first = instance_.get(); first && first != this) {
        // One catalogue per run: this one came with a later menu load.
        if (first->state_ == State::Failed && !URL.empty()) {
            first->URL = URL;
            first->StartLoad();
        }
        eng::Destroy(gameObject());
        return;
    }
    instance_ = this;
    // Applied to the root of the hierarchy, so the parents of this object survive a scene change
    // along with it.
    eng::World::Get().DontDestroyOnLoad(transform()->root()->gameObject());
}

void MoreGameData::Start() {
    // The instance test keeps a duplicate that Awake is destroying from loading, and the Idle test
    // prevents a second load if one has already begun.
    if (instance_.get() == this && state_ == State::Idle) StartLoad();
}

// A duplicate never made requests of its own, so its removal does not touch the transfers of the
// instance.
void MoreGameData::OnDestroy() {
    for (uint64_t id : requests_) net::SharedClient().Cancel(id);
    requests_.clear();
}

void MoreGameData::StartLoad() {
    // The old routine is stopped before its transfers are cancelled, so it cannot resume and look
    // for ids that are gone.
    if (loading_) StopRoutine(loading_);
    for (uint64_t id : requests_) net::SharedClient().Cancel(id);
    requests_.clear();
    loading_ = StartRoutine(Load());
}

bool MoreGameData::IsReady() const { return HasIcon(gameIndex); }

bool MoreGameData::AnyIconReady() const {
    return std::any_of(Icons.begin(), Icons.end(), [](const MoreGameTexture& t) { return bool(t); });
}

float MoreGameData::progress() const {
    switch (state_) {
        case State::Idle: return 0.f;
        case State::Failed: return 1.f;
        case State::Loading: return 0.f;
        case State::Ready:
            if (imagesTotal_ == 0) return 1.f;
            // With 10 images requested and 4 still pending this is 0.2 + 0.8 * 6 / 10 = 0.68.
            // Failed images count as done too, so the value still reaches 1.
            return 0.2f + 0.8f * float(imagesTotal_ - pendingImages_) / float(imagesTotal_);
    }
    return 0.f;
}

void MoreGameData::SetGameIndex() {
    gameIndex = 0;
    gameRandomCount = 0;
    std::vector<int> withIcon;
    for (int i = 0; i < ElementLength; ++i)
        if (HasIcon(i)) withIcon.push_back(i);
    if (withIcon.empty()) return;  // nothing to feature yet: IsReady stays false while game 0 has no icon
    const std::string& product = eng::Application::productName();
    auto pick = [&] { return withIcon[size_t(eng::Random::Range(0, int(withIcon.size())))]; };
    gameIndex = pick();
    // Exactly 10 matching positions are accepted, 11 cause another pick. The limit of 30 ends the
    // loop when each candidate matches, for example when only one game has an icon; the last pick
    // then stands.
    while (crosspromo::SameCharacterCount(GameName[size_t(gameIndex)], product) > 10 && gameRandomCount < 30) {
        gameIndex = pick();
        ++gameRandomCount;
    }
}

MoreGamesLoadingData MoreGameData::LoadingData() const {
    MoreGamesLoadingData d;
    // Before a catalogue is parsed ElementLength is 0, so this returns the defaults without
    // touching the empty vectors.
    if (gameIndex < 0 || gameIndex >= ElementLength) return d;
    size_t i = size_t(gameIndex);
    d.account = AccountTitle;
    d.title = GameName[i];
    d.icon = SpriteOf(Icons[i]);
    d.splash = SpriteOf(ScreenShots_Saved[i]);
    d.downnloadLink = PlayStoreLink[i];
    d.rateValue = crosspromo::RatingFill(RattingNum[i]);
    return d;
}

eng::Routine MoreGameData::Load() {
    state_ = State::Loading;
    pendingImages_ = imagesTotal_ = 0;
    if (!addressOverride_.empty()) URL = addressOverride_;
    net::Request doc;
    doc.url = URL;
    doc.kind = net::BodyKind::Document;
    doc.maxBytes = crosspromo::kMaxDocumentBytes;
    uint64_t docId = net::SharedClient().Get(doc);
    requests_.push_back(docId);
    co_await eng::WaitUntil([docId] { return net::SharedClient().Done(docId); });
    // The document is the only request in flight here, so clearing the list removes just its id.
    requests_.clear();
    net::Response r = net::SharedClient().Take(docId).value_or(net::Response{});
    if (!r.ok()) {
        eng::Log::Warning("MoreGameData: catalogue not loaded: " + r.error);
        state_ = State::Failed;
        co_return;
    }
    // A stale response passes the ok() test above and still carries the error that kept a fresh
    // copy from being fetched.
    if (r.stale) eng::Log::Info("MoreGameData: offline, showing the catalogue kept from before (" + r.error + ")");
    crosspromo::CatalogueParse parsed = crosspromo::ParseCatalogue(r.body);
    if (!parsed.ok) {
        eng::Log::Warning("MoreGameData: catalogue " + URL + " refused: " + parsed.error);
        state_ = State::Failed;
        co_return;
    }
    if (!parsed.warning.empty()) eng::Log::Info("MoreGameData: catalogue " + URL + " " + parsed.warning);

    AccountTitle = parsed.account;
    size_t n = parsed.games.size();
    // Nothing suspends between here and the first frame wait below, so other routines never see
    // ElementLength disagree with the vector sizes.
    ElementLength = int(n);
    for (auto* v : {&GameIcon, &GameScreenshot, &PlayStoreLink, &GameName, &RattingNum, &GameScreenshotSelected,
                    &PlayStoreLinkSelected})
        v->assign(n, std::string());
    for (auto* v : {&MoreGameImages, &Icons, &ScreenShots_Saved}) v->assign(n, MoreGameTexture{});
    // count doubles as the write index and ends equal to ElementLength.
    count = 0;
    for (const crosspromo::CatalogueGame& g : parsed.games) {
        size_t i = size_t(count);
        GameScreenshot[i] = g.screenshot;
        GameIcon[i] = g.icon;
        PlayStoreLink[i] = g.link;
        RattingNum[i] = g.rating;
        GameName[i] = g.name;
        ++count;
    }

    // Icons and screenshots side by side (the client runs at most four at once).
    struct Pending {
        uint64_t id;
        size_t game;
        bool icon;
    };
    std::vector<Pending> pending;
    auto request = [&](const std::string& url, size_t game, bool icon) {
        // A game without an address for an image makes no request and is not counted, so it cannot
        // hold back progress or Settled.
        if (url.empty()) return;
        net::Request q;
        q.url = url;
        q.kind = net::BodyKind::Image;
        q.maxBytes = crosspromo::kMaxImageBytes;
        q.decodeImage = true;
        q.imageLimits.maxWidth = q.imageLimits.maxHeight = crosspromo::kMaxImageSide;
        q.imageLimits.maxInputBytes = crosspromo::kMaxImageBytes;
        pending.push_back({net::SharedClient().Get(q), game, icon});
        requests_.push_back(pending.back().id);
    };
    for (size_t i = 0; i < n; ++i) {
        request(GameIcon[i], i, true);
        request(GameScreenshot[i], i, false);
    }
    // Only requests really made are counted. If there are none, the loop below is skipped and the
    // catalogue is settled as soon as it is Ready.
    imagesTotal_ = pendingImages_ = int(pending.size());
    state_ = State::Ready;
    while (!pending.empty()) {
        co_await eng::NextFrame{};
        for (size_t k = 0; k < pending.size();) {
            // A copy, because the entry is erased below while its game and kind are still needed.
            Pending p = pending[k];
            if (!net::SharedClient().Done(p.id)) {
                ++k;
                continue;
            }
            net::Response img = net::SharedClient().Take(p.id).value_or(net::Response{});
            // Erasing moves the next entry into position k, so k advances only for transfers that
            // are not done yet.
            pending.erase(pending.begin() + std::ptrdiff_t(k));
            requests_.erase(std::find(requests_.begin(), requests_.end(), p.id));
            --pendingImages_;
            const char* what = p.icon ? "icon" : "screenshot";
            if (!img.ok()) {
                eng::Log::Warningf("MoreGameData: %s of \"%s\" not shown: %s", what, GameName[p.game].c_str(), img.error.c_str());
                continue;
            }
            size_t bytes = img.image.rgba.size();
            // A full 2048 x 2048 RGBA image takes 16 MiB, so four of them fill the 64 MiB budget
            // exactly and a fifth is dropped. A smaller image arriving later can still fit, since
            // a refused one adds nothing to the total.
            if (decodedBytes_ + bytes > crosspromo::kDecodedBudgetBytes) {
                eng::Log::Warningf("MoreGameData: %s of \"%s\" not shown: over the catalogue's image memory budget",
                                   what, GameName[p.game].c_str());
                continue;
            }
            decodedBytes_ += bytes;
            render::TextureData t;
            t.width = img.image.width;
            t.height = img.image.height;
            t.rgba = std::move(img.image.rgba);
            t.name = std::string("moregames:") + what + ":" + std::to_string(p.game);
            MoreGameTexture tex{render::TextureStore::Add(std::move(t)), img.image.width, img.image.height};
            (p.icon ? Icons : ScreenShots_Saved)[p.game] = tex;
            // MoreGameImages holds the same texture as ScreenShots_Saved, not a second upload.
            if (!p.icon) MoreGameImages[p.game] = tex;
        }
    }
}
