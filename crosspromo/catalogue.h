#pragma once
// The catalogue document's rules, apart from the components: reading the XML, the rating's star
// fill, and the self-promotion score. Pure functions, so each rule is tested on its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crosspromo {

inline constexpr size_t kMaxGames = 50;                  // more than this are not shown
inline constexpr size_t kMaxDocumentBytes = 256 * 1024;  // the catalogue document
inline constexpr size_t kMaxImageBytes = 2u << 20;       // one icon or screenshot, encoded
inline constexpr int kMaxImageSide = 2048;               // pixels, declared and decoded
inline constexpr size_t kDecodedBudgetBytes = 64u << 20; // all images of one catalogue, RGBA
inline constexpr size_t kMaxNameBytes = 64;              // a title or account name as shown

struct CatalogueGame {
    std::string name, icon, screenshot, link, rating;
};

struct CatalogueParse {
    bool ok = false;
    std::string error;    // why the document was refused
    std::string warning;  // what was dropped ("lists 1000 games, showing the first 50")
    std::string account;  // "" when the document has no AccountName
    std::vector<CatalogueGame> games;
    size_t listed = 0;    // "Game" elements in the document
};

// MoreGames/Android/{AccountName, Game/{GameName, GameIcon, GameScreenshot, PlayStoreLink,
// GameRatting}}. A missing child reads as "", a game without a name and without an icon is
// skipped, at most kMaxGames are kept. Names are cut to kMaxNameBytes (at a character
// boundary) with control characters turned to spaces. A document not of that shape is refused.
CatalogueParse ParseCatalogue(std::string_view text);

// The star bar's fill for a rating out of 5: rating * 2 / 10, clamped to 0..1. Parsed the same
// in every locale ("4.5"; "3,5" is not a number); anything unparsable, NaN or infinite is 0.
float RatingFill(std::string_view rating);

// Positions at which `title` and `product` have the same character, compared over the shorter
// of the two lengths.
int SameCharacterCount(std::string_view title, std::string_view product);

// Text from the document made safe to show or log: control characters become spaces, and it is
// cut to at most `maxBytes` without splitting a UTF-8 character.
std::string Printable(std::string_view text, size_t maxBytes);

}  // namespace crosspromo
