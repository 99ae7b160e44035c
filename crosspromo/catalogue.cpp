/*
 * Turns the XML text of a games catalogue into a list of entries to display, with helpers for a
 * rating bar and for comparing titles. ParseCatalogue first checks that the document parses and
 * has the expected path, and returns early with a reason in error if not. It then trims the fields
 * of each game and bounds the length of names through Printable. A list that was shortened or had
 * entries skipped still succeeds, with a note in warning.
 */
#include "crosspromo/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/net/xml_reader.h"

namespace crosspromo {

namespace {

// The result is a view into the caller's text, so it must be copied if it is to outlive that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

// UTF-8 continuation bytes start with the bits 10, which is how a cut inside a character is
// noticed. For "aé" (three bytes) and a limit of 2, the byte at index 2 is a continuation, so the
// cut moves to 1 and "a" remains.
std::string Printable(std::string_view text, size_t maxBytes) {
    size_t n = std::min(maxBytes, text.size());
    // Cutting inside a character: back up to its first byte and cut before it.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::string out(text.substr(0, n));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

CatalogueParse ParseCatalogue(std::string_view text) {
    CatalogueParse out;
    net::XmlDocument doc = net::XmlDocument::Parse(text, kMaxDocumentBytes);
    if (!doc.ok()) {
        out.error = doc.error();
        return out;
    }
    net::XmlNode android = doc.Path("MoreGames/Android");
    if (!android) {
        out.error = "not a games catalogue (no MoreGames/Android element)";
        return out;
    }
    out.account = Printable(Trim(android.Child("AccountName").Text()), kMaxNameBytes);
    auto games = android.Children("Game");
    out.listed = games.size();
    size_t skipped = 0;
    for (const net::XmlNode& g : games) {
        CatalogueGame c;
        c.name = Printable(Trim(g.Child("GameName").Text()), kMaxNameBytes);
        c.icon = std::string(Trim(g.Child("GameIcon").Text()));
        c.screenshot = std::string(Trim(g.Child("GameScreenshot").Text()));
        c.link = std::string(Trim(g.Child("PlayStoreLink").Text()));
        c.rating = std::string(Trim(g.Child("GameRatting").Text()));
        // Either a name or an icon is enough to keep an entry.
        if (c.name.empty() && c.icon.empty()) {
            ++skipped;
            continue;  // nothing to show
        }
        // The limit counts kept games, so entries skipped above don't use up a place.
        if (out.games.size() == kMaxGames) break;
        out.games.push_back(std::move(c));
    }
    // There is room for one warning, and an overlong list takes precedence over skipped entries.
    if (out.listed > kMaxGames)
        out.warning = "lists " + std::to_string(out.listed) + " games, showing the first " + std::to_string(kMaxGames);
    else if (skipped)
        out.warning = std::to_string(skipped) + " game(s) without a name or icon skipped";
    out.ok = true;
    return out;
}

// The whole trimmed text must be a finite number: "4.5" gives about 0.9, while "4.5 stars", empty
// text and "inf" give 0. Results outside 0..1 are clamped, so "7" fills the bar.
float RatingFill(std::string_view rating) {
    rating = Trim(rating);
    float v = 0;
    auto [end, ec] = std::from_chars(rating.data(), rating.data() + rating.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != rating.data() + rating.size() || !std::isfinite(v)) return 0.f;
    float fill = v * 2.f / 10.f;
    return fill < 0.f ? 0.f : (fill > 1.f ? 1.f : fill);
}

// Compares bytes at equal positions up to the shorter length: "abcd" and "abxd" give 3, but "abcd"
// and "xabcd" give 0 because every letter is shifted.
int SameCharacterCount(std::string_view title, std::string_view product) {
    size_t n = title.size() < product.size() ? title.size() : product.size();
    int count = 0;
    for (size_t i = 0; i < n; ++i)
        if (title[i] == product[i]) ++count;
    return count;
}

}  // namespace crosspromo
