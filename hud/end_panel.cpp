#include "hud/end_panel.h"

#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/focus.h"

namespace Corventa::GamePlay {

void EndPanel::DeActive() {
    eng::Time::setTimeScale(1.f);
    gameObject()->SetActive(false);
}

void EndPanel::OnHomeButtonClick() {
    DeActive();
    eng::World::Get().LoadScene(kMainMenuScene);
}

void EndPanel::OnReplayButtonClick() {
    DeActive();
    eng::World::Get().LoadScene(kGameplayScene);
}

eng::Routine EndPanel::Action() {
    // The routine runs on the HUD, so it may outlive this panel: hold only a reference.
    eng::Ref<EndPanel> self(this);
    SlideIn();
    co_await eng::WaitSeconds(kPanelFreezeDelay);
    EndPanel* p = self.get();
    // A panel closed during its opening must not freeze the game behind it.
    if (p && p->gameObject()->activeInHierarchy()) eng::Time::setTimeScale(0.f);
}

void EndPanel::KeepFocus(ui::Button* first, ui::Button* back) {
    ui::FocusScope* scope = ui::FocusScope::Ensure(gameObject());
    scope->firstSelected = first;
    scope->cancelButton = back;
}

void EndPanel::WireButton(ui::Button* b, bool home) {
    if (!b) return;
    if (home) b->onClick.Add<&EndPanel::OnHomeButtonClick>(this);
    else b->onClick.Add<&EndPanel::OnReplayButtonClick>(this);
}

}  // namespace Corventa::GamePlay
