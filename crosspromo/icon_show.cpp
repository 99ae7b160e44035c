/*
 * Shows one catalogue game as an icon button and opens its store link on a click. Start hides the
 * button and its glow, then WaitForIcon scans the games in index order each frame, takes the first
 * that has an icon and ends. Without a catalogue instance both stay hidden.
 */
#include "crosspromo/icon_show.h"

#include "crosspromo/more_game_data.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"

void IconShow::Start() {
    if (ui::Button* b = iconButton.get()) {
        b->gameObject()->SetActive(false);
        b->onClick.Add<&IconShow::LoadIconURL>(this);
    }
    if (eng::GameObject* g = glow.get()) g->SetActive(false);
    if (MoreGameData::Instance()) StartRoutine(WaitForIcon());
}

eng::Routine IconShow::WaitForIcon() {
    eng::Ref<MoreGameData> data = MoreGameData::Instance();
    while (MoreGameData* d = data.get()) {
        for (int i = 0; i < d->ElementLength; ++i) {
            if (!d->HasIcon(i)) continue;
            iconLink = d->PlayStoreLink[size_t(i)];
            if (ui::Button* b = iconButton.get()) {
                b->gameObject()->SetActive(true);
                if (auto* img = b->GetComponent<ui::Image>()) img->overrideSprite = MoreGameData::SpriteOf(d->Icons[size_t(i)]);
            }
            if (eng::GameObject* g = glow.get()) g->SetActive(true);
            co_return;
        }
        // Tested after the scan, so an icon that came with the very last transfer is still shown.
        if (d->Settled()) co_return;
        co_await eng::NextFrame{};
    }
}

void IconShow::LoadIconURL() {
    if (iconLink.empty()) return;
    if (!eng::Application::OpenURL(iconLink)) eng::Log::Warning("IconShow: the store link is not a safe https address");
}
