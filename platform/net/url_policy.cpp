/*
 * Decides from the address and two process-wide switches, both off at the start, whether a fetch
 * may go ahead. IsFetchAllowed tries the loopback form first, then requires well-formed https, and
 * last asks for the internet switch. The switches are atomic because the web client's worker
 * thread reads them.
 */
#include "platform/net/url_policy.h"

#include <atomic>

#include "platform/engine/url.h"

namespace net {

namespace {
std::atomic<bool> g_loopbackHttp{false};
std::atomic<bool> g_internet{false};
}  // namespace

bool IsLoopbackHttp(std::string_view url) {
    constexpr std::string_view kPrefix = "http://127.0.0.1";
    if (!eng::CheckUrlCharacters(url, nullptr) || url.substr(0, kPrefix.size()) != kPrefix) return false;
    std::string_view rest = url.substr(kPrefix.size());
    if (!rest.empty() && rest.front() != ':' && rest.front() != '/') return false;  // 127.0.0.10, 127.0.0.1.evil
    return eng::CheckUrlAuthority(url.substr(7), nullptr);
}

bool IsFetchAllowed(std::string_view url, std::string* why) {
    // Tested before the internet switch, so the test server can be reached with the network off.
    if (LoopbackHttpAllowed() && IsLoopbackHttp(url)) return true;
    std::string detail;
    if (!eng::IsWellFormedHttpsUrl(url, &detail)) {
        if (why) *why = "refused address (" + detail + ")";
        return false;
    }
    if (!InternetAllowed()) {
        if (why) *why = "network off in this run (only interactive sessions go online)";
        return false;
    }
    return true;
}

void AllowInternet(bool allow) { g_internet = allow; }
bool InternetAllowed() { return g_internet; }

void AllowLoopbackHttpForTests(bool allow) { g_loopbackHttp = allow; }
bool LoopbackHttpAllowed() { return g_loopbackHttp; }

}  // namespace net
