/*
 * Clamps the quality level and hands checked addresses to the installed opener. An accepted
 * address is recorded before the opener runs, so it stays recorded even when opening fails.
 */
#include "platform/engine/application.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/url.h"

namespace eng {

void Application::SetQualityLevel(int level) { quality_ = std::clamp(level, 0, 2); }

bool Application::OpenURL(std::string_view url) {
    std::string why;
    if (!IsWellFormedHttpsUrl(url, &why)) {
        // Addresses come from downloads; print only a bounded, printable part of a bad one.
        std::string shown(url.substr(0, 120));
        // The cast keeps bytes above 0x7f from comparing as negative where char is signed.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
        Log::Warningf("refused to open address \"%s\": %s", shown.c_str(), why.c_str());
        return false;
    }
    // The opener needs a terminated string, which a string_view does not guarantee.
    std::string u(url);
    lastOpened_ = u;
    Log::Infof("open address %s", u.c_str());
    if (headless_) return true;
    if (!opener_ || !opener_(u.c_str())) {
        Log::Warningf("could not open %s in the browser", u.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
