/*
 * Decides at each enabling whether to put up the privacy prompt, and opens the policy page for a
 * button. The prompt depends on the stored answer and a run-wide counter, and its answer handler
 * writes the value that the next enabling reads. The button turns the account into an address,
 * checks its form and hands it to the platform.
 */
#include "menu/policy.h"

#include <array>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/ui/rect_transform.h"

// A nonzero value of either type counts as agreement, so one stored as an integer also silences
// the prompt.
bool PolicyPopUp::Agreed() { return eng::StoredSettings::GetFloat(kAgreedKey, 0.f) != 0.f || eng::StoredSettings::GetInt(kAgreedKey, 0) != 0; }

void PolicyPopUp::OnEnable() {
    if (Agreed()) return;
    if (PopUpEnablingCounter == 0) {
        ShowPopup();
        PopUpEnablingCounter = 1;
        return;
    }
    // With DelayNextToShow at 3 the counter goes 2, 3, then 4, which exceeds 3 and resets it to 0,
    // so prompts come on showings 1, 5 and 9.
    if (++PopUpEnablingCounter > DelayNextToShow) PopUpEnablingCounter = 0;
}

void PolicyPopUp::ShowPopup() {
    if (!popUpPrefab) {
        eng::Log::Error("PolicyPopUp: no popUpPrefab; the privacy prompt is not shown");
        return;
    }
    eng::Transform* parent = popUpParent ? popUpParent->transform() : nullptr;
    if (!parent)
        if (ui::Canvas* c = eng::World::Get().FindObjectOfType<ui::Canvas>()) parent = c->transform();
    eng::GameObject* go = eng::World::Get().Instantiate(*popUpPrefab, parent);
    auto* dlg = go ? go->GetComponentInChildren<popup::PopupDialog>(true) : nullptr;
    if (!dlg) {
        eng::Log::Error("PolicyPopUp: the popup template has no PopupDialog");
        if (go) eng::Destroy(go);
        return;
    }
    // The handler captures nothing, so it does not need this component to exist when the player
    // answers.
    dlg->onAnswer = [](bool yes) {
        // Agreement is kept in the key's own type (a float).
        if (yes) eng::StoredSettings::SetFloat(kAgreedKey, 1.f);
    };
    dlg->Fill("Privacy Policy Guide", "Privacy Policy Guide", "Yes", "No", "Do you want to subscribe updates ?", nullptr,
              "");
    shown_ = dlg;
}

std::string PolicyUI::AddressOf(Accounts a) {
    static const std::array<const char*, 10> kAddresses = {
        "https://corventa.example/privacy",         "https://studio.corventa.example/privacy",
        "https://mobile.corventa.example/privacy",  "https://games.corventa.example/privacy",
        "https://arcade.corventa.example/privacy",  "https://play.corventa.example/privacy",
        "https://labs.corventa.example/privacy",    "https://works.corventa.example/privacy",
        "https://team.corventa.example/privacy",    "https://world.corventa.example/privacy"};
    int n = int(a);
    if (n < 1 || n > int(kAddresses.size())) return "";
    return kAddresses[size_t(n - 1)];  // accounts are numbered from 1
}

bool PolicyUI::IsSafeAddress(const std::string& url) {
    const std::string scheme = "https://";
    // Requiring more than the bare scheme also keeps the read of url[scheme.size()] below on a
    // real character.
    if (url.rfind(scheme, 0) != 0 || url.size() <= scheme.size()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' || c == '>') return false;
    char first = url[scheme.size()];
    return first != '/' && first != '.' && first != '@';
}

bool PolicyUI::PrivacyPolicyBtn() {
    std::string url = AddressOf(accountName);
    if (url.empty()) return false;
    // The addresses in the table all pass this test, so it matters when an entry is changed.
    if (!IsSafeAddress(url)) {
        eng::Log::Errorf("PolicyUI: refused to open \"%s\" (https addresses only)", url.c_str());
        return false;
    }
    return eng::Application::OpenURL(url);
}
