#pragma once
// Which addresses the game may fetch from. Everything the catalogue reads comes from servers we
// do not control, so only https is fetched, with TLS verification on.
//
// Tests run a plain-http server on the loopback address; AllowLoopbackHttpForTests(true) lets
// exactly "http://127.0.0.1[:port]/..." through as well. It is never on in a shipped run unless
// the --allow-loopback-http test flag turns it on.
#include <string>
#include <string_view>

namespace net {

// Well-formed https is eng::IsWellFormedHttpsUrl (platform/engine/url.h).
// "http://127.0.0.1" with an optional port and path: the test server's form.
bool IsLoopbackHttp(std::string_view url);

// May the client fetch this address? https always; loopback http while the test switch is on.
bool IsFetchAllowed(std::string_view url, std::string* why = nullptr);

void AllowLoopbackHttpForTests(bool allow);
bool LoopbackHttpAllowed();

// Whether anything beyond the loopback address may be contacted at all. Off until the game
// turns it on for an interactive session, so tests, headless runs, scenarios, benches and
// screenshots never reach out (not even for a name lookup); the catalogue then reports nothing
// available.
void AllowInternet(bool allow);
bool InternetAllowed();

}  // namespace net
