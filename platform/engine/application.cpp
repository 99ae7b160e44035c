#include "platform/engine/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>

#include "platform/engine/log.h"

extern char** environ;

namespace eng {

void Application::SetQualityLevel(int level) { quality_ = std::clamp(level, 0, 2); }

bool Application::OpenURL(std::string_view url) {
    std::string u(url);
    bool ok = (u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0) &&
              u.find_first_of(" \t\r\n\"'`") == std::string::npos;
    if (!ok) {
        Log::Warningf("refused to open address \"%s\"", u.c_str());
        return false;
    }
    Log::Infof("open address %s", u.c_str());
    if (headless_) return true;
    // No shell: the address is one argument to xdg-open, so it cannot run commands.
    pid_t pid;
    char arg0[] = "xdg-open";
    char* argv[] = {arg0, u.data(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("could not start xdg-open");
        return false;
    }
    return true;
}

}  // namespace eng
