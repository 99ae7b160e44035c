/*
 * Checks addresses piece by piece, each check stopping at the first thing wrong and, if asked,
 * leaving one short reason. IsWellFormedHttpsUrl first tests the length and characters of the
 * whole address, then the scheme, and hands what follows to the authority check, which looks no
 * further than the first '/', '?' or '#'. On success the reason string is left as it was.
 */
#include "platform/engine/url.h"

#include <cctype>

namespace eng {

namespace {

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool CheckUrlAuthority(std::string_view s, std::string* why) {
    // With none of the three present `end` is npos, and substr then takes the whole string.
    size_t end = s.find_first_of("/?#");
    std::string_view auth = s.substr(0, end);
    if (auth.empty()) return Fail(why, "no host");
    if (auth.find('@') != std::string_view::npos) return Fail(why, "user info in the address");
    std::string_view host = auth, port;
    if (auth.front() == '[') {
        size_t close = auth.find(']');
        if (close == std::string_view::npos) return Fail(why, "unclosed IPv6 host");
        host = auth.substr(1, close - 1);
        std::string_view after = auth.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Fail(why, "junk after the host");
            port = after.substr(1);
        }
        if (host.empty()) return Fail(why, "no host");
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return Fail(why, "bad IPv6 host");
    } else {
        // Splits at the first colon, so in "a:b:1" the port is "b:1" and the digit test refuses
        // it.
        size_t colon = auth.find(':');
        if (colon != std::string_view::npos) {
            host = auth.substr(0, colon);
            port = auth.substr(colon + 1);
        }
        if (host.empty() || host.size() > 253) return Fail(why, "bad host length");
        if (host.front() == '.' || host.front() == '-' || host.back() == '-') return Fail(why, "bad host");
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return Fail(why, "bad character in the host");
    }
    // "host" and "host:" both leave `port` empty, so the trailing colon is tested here. "[::1]"
    // ends in ']' and passes.
    if (auth.find(':') != std::string_view::npos && auth.back() == ':') return Fail(why, "empty port");
    if (!port.empty()) {
        // Five digits keep v at 99999 or below, so it cannot overflow before the range test;
        // "00080" passes as 80, "65536" fails.
        if (port.size() > 5) return Fail(why, "bad port");
        unsigned v = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return Fail(why, "bad port");
            v = v * 10 + unsigned(c - '0');
        }
        if (v == 0 || v > 65535) return Fail(why, "bad port");
    }
    return true;
}

bool CheckUrlCharacters(std::string_view url, std::string* why) {
    if (url.size() > kMaxUrlLength) return Fail(why, "address too long");
    for (unsigned char c : url) {
        if (c < 0x21 || c > 0x7e) return Fail(why, "space, control or non-ASCII character in the address");
        if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' || c == '{' || c == '}' || c == '|' || c == '^')
            return Fail(why, "character not allowed in an address");
    }
    return true;
}

bool IsWellFormedHttpsUrl(std::string_view url, std::string* why) {
    if (!CheckUrlCharacters(url, why)) return false;
    constexpr std::string_view kScheme = "https://";
    // Must come before the loop, which indexes the first eight characters.
    if (url.size() < kScheme.size()) return Fail(why, "not an https address");
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return Fail(why, "not an https address");
    return CheckUrlAuthority(url.substr(kScheme.size()), why);
}

}  // namespace eng
