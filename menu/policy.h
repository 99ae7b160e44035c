#pragma once
// The privacy prompt and the privacy-policy button.
//  * PolicyPopUp: while the player has not agreed ("PolicyAgreed" is 0), asks "Do you want to
//    subscribe updates ?" on the first showing of its object in a run and again on every fourth
//    showing after. "Yes" stores "PolicyAgreed" = 1 (the prompt never returns); "No" only closes.
//  * PolicyUI: opens the privacy-policy page of the publishing account (1..10; None opens
//    nothing). Addresses must be https and are opened by the platform's URL opener, no shell.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/popup/popup.h"
#include "platform/ui/selectable.h"

class PolicyPopUp : public eng::Component {
public:
    static constexpr const char* kAgreedKey = "PolicyAgreed";
    static inline int PopUpEnablingCounter = 0;  // showings of any PolicyPopUp in this run

    eng::Prefab* popUpPrefab = nullptr;          // carries a popup::PopupDialog
    eng::Ref<eng::GameObject> popUpParent;       // the first canvas when unset
    int32_t DelayNextToShow = 3;

    static bool Agreed();
    void OnEnable() override;
    // The popup made by the last showing (null when none or closed).
    popup::PopupDialog* shown() const { return shown_.get(); }

    BOOST_DESCRIBE_CLASS(PolicyPopUp, (eng::Component), (popUpPrefab, popUpParent, DelayNextToShow), (), ())

private:
    void ShowPopup();
    eng::Ref<popup::PopupDialog> shown_;
};

class PolicyUI : public eng::Component {
public:
    enum class Accounts : int32_t { None = 0, Corventa = 1, CorventaStudio, CorventaMobile, CorventaGames, CorventaArcade,
                                    CorventaPlay, CorventaLabs, CorventaWorks, CorventaTeam, CorventaWorld };
    Accounts accountName = Accounts::None;

    // The address of account 1..10 ("" for None or anything else).
    static std::string AddressOf(Accounts a);
    // https://host/path with no spaces, quotes or control characters.
    static bool IsSafeAddress(const std::string& url);
    // Opens the page; false (logged) when there is none or it is refused.
    bool PrivacyPolicyBtn();

    BOOST_DESCRIBE_CLASS(PolicyUI, (eng::Component), (accountName, PrivacyPolicyBtn), (), ())
};
BOOST_DESCRIBE_ENUM(PolicyUI::Accounts, None, Corventa, CorventaStudio, CorventaMobile, CorventaGames, CorventaArcade,
                    CorventaPlay, CorventaLabs, CorventaWorks, CorventaTeam, CorventaWorld)
