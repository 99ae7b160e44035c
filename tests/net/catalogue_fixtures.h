#pragma once
// Canned catalogue documents and images for the loopback server: the good catalogue and every
// kind of bad answer a real server (or something posing as one) could give.
#include <string>
#include <vector>

#include "tests/net/loopback_server.h"

namespace testnet {

struct FixtureGame {
    std::string name, icon, screenshot, link, rating;
};

// A PNG of w x h pixels in a colour scheme picked by `seed` (a framed emblem, or for wide
// images a horizon), made in memory.
std::string MakePng(int w, int h, int seed);
// A PNG whose header declares w x h but carries only a few bytes of pixel data.
std::string PngDeclaring(unsigned w, unsigned h);

// MoreGames/Android/{AccountName, Game*}; an empty field of a game leaves that element out.
std::string CatalogueXml(const std::string& account, const std::vector<FixtureGame>& games);

// Serves everything below on `s` (paths are the keys the tests use):
//   /catalogue.xml         four games, icons /icon/<i>.png, screenshots /shot/<i>.png
//   /catalogue-icon0-bad.xml the same, game 0's icon is /missing.png (404)
//   /missing.xml /missing.png   404 with an HTML page
//   /portal.xml            200 text/html (a captive portal's login page)
//   /big-chunked.xml /big-length.xml   300 KiB, chunked / with Content-Length
//   /big.png               3 MiB image body
//   /slow.xml              a good document trickled 4 bytes every 300 ms
//   /redirect-http.xml     302 to http://localhost:<port>/catalogue.xml
//   /loop.xml              302 to itself
//   /dtd.xml               a document with an internal DTD declaring entities
//   /huge.png              a PNG declaring 60000x60000
//   /truncated.png         the first half of a real PNG
//   /missing-elements.xml  games lacking children, no AccountName
//   /bad-ratings.xml       ratings "abc", "NaN", "9", "3,5", "4.5"
//   /thousand.xml          1,000 games
//   /etag.xml              a good catalogue with ETag and Last-Modified; answers 304 to either
//                          validator
void InstallCatalogueFixtures(LoopbackServer& s);

// The four games of /catalogue.xml (addresses relative to `s`).
std::vector<FixtureGame> GoodGames(const LoopbackServer& s);
inline const char* kFixtureAccount = "Iron Gate Studio";

}  // namespace testnet
