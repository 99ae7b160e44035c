#pragma once
// Address checks shared by the browser opener and the web client: what a well-formed https
// address is. Addresses come from downloaded data, so the checks are strict on purpose.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// Longest address fetched or opened, in bytes.
inline constexpr size_t kMaxUrlLength = 2048;

// A well-formed absolute https address: scheme "https://" (any case), a host of letters, digits,
// dots and hyphens (or a bracketed IPv6 literal), an optional port 1..65535, then printable ASCII
// only: no spaces, control characters, quotes or backslashes, no user info ("user@host"), at most
// kMaxUrlLength bytes. `why` gets the reason when it is not.
bool IsWellFormedHttpsUrl(std::string_view url, std::string* why = nullptr);

// The pieces, for other schemes' checks: printable, allowed characters and length; and the
// "host[:port]" part up to the first '/', '?' or '#' of `s`.
bool CheckUrlCharacters(std::string_view url, std::string* why);
bool CheckUrlAuthority(std::string_view s, std::string* why);

}  // namespace eng
