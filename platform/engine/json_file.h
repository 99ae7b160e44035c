#pragma once
// Safe reading of files that come from outside the program (content, the player's files, caches).
//
// Only regular files are read (a FIFO or device in their place would block or never end), and
// only up to a size cap, so a huge or endless file costs a message rather than the memory. JSON is
// parsed with a nesting limit: nlohmann's copy and dump recurse, and a file nested 100,000 deep
// would overflow the stack. Nothing here throws; failures come back as one line of text.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

namespace file_limits {
constexpr size_t kJsonBytes = 16u << 20;     // a content or settings JSON file
constexpr size_t kBinaryBytes = 256u << 20;  // a navigation cache
constexpr int kJsonDepth = 64;               // arrays and objects inside each other
}  // namespace file_limits

// Reads the whole of a regular file of at most `maxBytes`. False with `why` ("not a regular
// file", "larger than 16 MiB", "cannot open (No such file or directory)") otherwise.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why);

// Parses JSON text (comments allowed when `comments`). Every failure of the library (syntax,
// a number out of range such as 1e400, nesting deeper than `maxDepth`, memory) becomes false
// with `why`; `out` is then null.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& why, bool comments = true,
                   int maxDepth = file_limits::kJsonDepth);

// ReadRegularFile + ParseJsonText; `why` does not repeat the path.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& why, bool comments = true,
                  size_t maxBytes = file_limits::kJsonBytes);

// A value for an error message, at most about `maxChars` long, without ever dumping the whole
// value ("[1, 2, 3, ...]", "{\"a\": ...}", a long string cut with "...").
std::string ShortDump(const nlohmann::json& j, size_t maxChars = 40);

}  // namespace eng
