/*
 * Builds one hidden list entry for each catalogue game whose icon arrives and shows the entries
 * one at a time in a random rotation. Run polls the catalogue each frame and calls Create for new
 * icons; the first entry starts Show, which keeps running while entries remain. Both work on
 * gamesList, which grows in Create and loses destroyed entries in Show. An entry carries its own
 * name, sprite and link, so its click needs no catalogue.
 */
#include "crosspromo/more_games_main_menu.h"

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace Corventa {

void MoreGamesList::Awake() {
    if (ui::Button* b = Download.get()) b->onClick.Add<&MoreGamesList::OnButtonClick>(this);
}

void MoreGamesList::SetDetail() {
    if (ui::Text* t = title.get()) t->text = myData.name;
    if (ui::Image* i = icon.get()) i->sprite = myData.sprite;
}

void MoreGamesList::OnButtonClick() {
    if (!hasData) return;
    if (!eng::Application::OpenURL(myData.path))
        eng::Log::Warning("MoreGamesList: the store link of \"" + myData.name + "\" is not a safe https address");
}

void MoreGames_MainMenu::Start() { StartRoutine(Run()); }

MoreGamesList* MoreGames_MainMenu::Create(const std::string& Name, const MoreGameTexture& Icon, const std::string& Link) {
    if (!itemPrefab) {
        eng::Log::Error("MoreGames_MainMenu: no itemPrefab; entries cannot be made");
        return nullptr;
    }
    eng::GameObject* go = eng::World::Get().Instantiate(*itemPrefab, itemsParent.get());
    go->transform()->setLocalScale({1, 1, 1});
    auto* entry = go->GetComponent<MoreGamesList>();
    if (!entry) {
        eng::Log::Error("MoreGames_MainMenu: itemPrefab has no MoreGamesList");
        // The copy is already in the scene by now, so it is destroyed rather than left behind as
        // an entry nobody tracks.
        eng::Destroy(go);
        return nullptr;
    }
    entry->myData = {Name, MoreGameData::SpriteOf(Icon), Link};
    entry->hasData = true;
    entry->SetDetail();
    go->name = Name;
    // Entries start hidden because Show turns on one at a time; an active one would overlap the
    // entry on display.
    go->SetActive(false);
    gamesList.push_back(entry);
    return entry;
}

void MoreGames_MainMenu::ShowItems() {
    if (gamesList.empty()) return;
    // Two rotations at once would both switch currentGame, so the running one is stopped first.
    if (show_) StopRoutine(show_);
    show_ = StartRoutine(Show());
}

eng::Routine MoreGames_MainMenu::Run() {
    eng::Ref<MoreGameData> data = MoreGameData::Instance();
    if (!data) co_return;
    std::vector<bool> added;
    while (data) {
        MoreGameData* d = data.get();
        added.resize(size_t(d->ElementLength), false);
        bool first = gamesList.empty();
        for (int i = 0; i < d->ElementLength; ++i) {
            if (added[size_t(i)] || !d->HasIcon(i)) continue;
            // Marked before Create, so a game whose entry cannot be made is tried and logged once
            // and not again on each frame.
            added[size_t(i)] = true;
            Create(d->GameName[size_t(i)], d->Icons[size_t(i)], d->PlayStoreLink[size_t(i)]);
        }
        // The rotation starts with the first entry and picks among all entries each turn, so
        // later ones join it without a restart.
        if (first && !gamesList.empty()) ShowItems();
        if (d->Settled()) co_return;
        co_await eng::NextFrame{};
    }
}

eng::Routine MoreGames_MainMenu::Show() {
    while (true) {
        if (MoreGamesList* c = currentGame.get()) c->gameObject()->SetActive(false);
        // Entries can be destroyed from outside while Show waits. Dropping their empty references
        // first means that the pick below yields a live object.
        std::erase_if(gamesList, [](const eng::Ref<MoreGamesList>& r) { return !r; });
        if (gamesList.empty()) co_return;
        // Each turn draws from the whole list, so the same entry can come up twice in a row and
        // simply slides in again.
        MoreGamesList* next = gamesList[size_t(eng::Random::Range(0, int(gamesList.size())))].get();
        currentGame = next;
        next->gameObject()->SetActive(true);
        if (auto* rt = next->GetComponent<ui::RectTransform>()) {
            rt->anchoredPosition = {-500.f, 0.f};
            tween::MoveAnchored(rt, eng::Vec2{0.f, 0.f}, 0.5f).SetEase(tween::Ease::OutBack);
        } else {
            // An entry without a RectTransform gets the same slide, from 500 units left to the
            // centre, through its plain transform.
            next->transform()->setLocalPosition({-500.f, 0.f, 0.f});
            tween::MoveLocal(next->transform(), {0.f, 0.f, 0.f}, 0.5f).SetEase(tween::Ease::OutBack);
        }
        // The wait begins together with the half-second slide, so a swipeTime of 3 leaves the
        // entry at rest for about 2.5 seconds.
        co_await eng::WaitSeconds(swipeTime);
    }
}

}  // namespace Corventa
