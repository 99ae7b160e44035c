/*
 * Turns files of unknown kind and size into JSON values, or into one line of text saying why not,
 * and prints JSON values short enough for messages. ReadJsonFile chains two steps: ReadRegularFile
 * fetches the bytes under a size cap, then ParseJsonText parses them under a depth cap. ShortDump
 * stands apart from both and walks an already parsed value through DumpInto.
 */
#include "platform/engine/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace eng {

namespace {
// Only exact multiples are shown in MiB, so the limit is never rounded: 16777216 gives "16 MiB",
// 1500000 gives "1500000 bytes".
std::string Mib(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Thrown by the parse callback to abandon a parse; it has its own type so that ParseJsonText can
// tell it from the library's errors.
struct TooDeep {};
}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why) {
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::string("cannot open (") + std::strerror(errno) + ")";
        return false;
    }
    // Kind and size are asked of the open descriptor, not the path, so they describe the very file
    // that is read below even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot read (") + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory. A file of exactly
    // `maxBytes` passes.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        why = "larger than " + Mib(maxBytes);
        ::close(fd);
        return false;
    }
    try {
        out.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        why = "too large to load";
        ::close(fd);
        return false;
    }
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats from `got` until the buffer is
    // full; a read interrupted by a signal is simply tried again.
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("cannot read (") + std::strerror(errno) + ")";
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;  // shrank while reading: take what is there
        got += size_t(n);
    }
    out.resize(got);
    // Grew while reading: one more byte says so, and the cap still holds.
    char extra;
    // A file that reports size 0 yet yields bytes is refused here too.
    ssize_t more = ::read(fd, &extra, 1);
    ::close(fd);
    if (more > 0) {
        why = "changed while being read";
        out.clear();
        return false;
    }
    return true;
}

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& why, bool comments, int maxDepth) {
    out = nullptr;
    // The library calls this with the current depth as it parses. Throwing stops the work at once;
    // returning false would only drop the value and carry on.
    auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > maxDepth) throw TooDeep{};
        return true;
    };
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/true, comments);
        return true;
    } catch (const TooDeep&) {
        why = "nested deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const nlohmann::json::parse_error& e) {
        why = std::string("bad JSON: ") + e.what();
    } catch (const nlohmann::json::exception& e) {
        // out_of_range 406: a number too large for a double (1e400).
        why = std::string("bad JSON: ") + e.what();
    } catch (const std::bad_alloc&) {
        why = "too large to load";
    }
    out = nullptr;
    return false;
}

// If the read fails, `out` keeps what it held; a failed parse sets it to null.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& why, bool comments, size_t maxBytes) {
    std::string text;
    if (!ReadRegularFile(path, maxBytes, text, why)) return false;
    return ParseJsonText(text, out, why, comments);
}

namespace {
// Appends at most `budget` characters; never looks at more of the value than it prints.
void DumpInto(const nlohmann::json& j, std::string& s, size_t limit) {
    // `limit` counts the whole text built so far, as nested calls append to the same `s`. It is
    // tested before a value is added, so the last one may run past it.
    if (s.size() >= limit) return;
    switch (j.type()) {
        case nlohmann::json::value_t::array: {
            s += '[';
            bool first = true;
            for (const auto& e : j) {
                // With limit 8, [1, 2, 3, 4] reaches "[1, 2, 3", which is 8 characters, and ends
                // as "[1, 2, 3...]".
                if (s.size() >= limit) { s += "..."; break; }
                if (!first) s += ", ";
                first = false;
                DumpInto(e, s, limit);
            }
            s += ']';
            return;
        }
        case nlohmann::json::value_t::object: {
            s += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (s.size() >= limit) { s += "..."; break; }
                if (!first) s += ", ";
                first = false;
                std::string key = it.key().size() > limit ? it.key().substr(0, limit) + "..." : it.key();
                // Cutting by bytes can split a UTF-8 character; the replace handler substitutes
                // the broken piece where the default one would throw.
                s += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                s += ": ";
                DumpInto(it.value(), s, limit);
            }
            s += '}';
            return;
        }
        case nlohmann::json::value_t::string: {
            const std::string& v = j.get_ref<const std::string&>();
            size_t room = limit > s.size() ? limit - s.size() : 0;
            // The 3 spare characters are the length of "...": a string that is over by no more
            // than that gains nothing from a cut.
            if (v.size() > room + 3) {
                s += nlohmann::json(v.substr(0, room)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                // Goes in before the closing quote: "abcdefgh" with room for 4 becomes "abcd...",
                // still quoted.
                s.insert(s.size() - 1, "...");
            } else {
                s += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            return;
        }
        default: s += j.dump(); return;
    }
}
}  // namespace

std::string ShortDump(const nlohmann::json& j, size_t maxChars) {
    std::string s;
    DumpInto(j, s, maxChars);
    // Keys, escapes and closing brackets can overshoot the limit. The 16 characters of slack let
    // small overshoots keep their endings: at 40, a text of 56 stays whole and one of 57 is cut to
    // 40 plus "...".
    if (s.size() > maxChars + 16) s = s.substr(0, maxChars) + "...";
    return s;
}

}  // namespace eng
