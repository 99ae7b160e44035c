/*
 * Keeps a response as two files named by a hash of its address: a ".json" record and a ".body".
 * Lookup reads the record first and gives out the body only when address and size agree with it.
 * Store replaces both files and then calls Trim, while Touch rewrites the record alone. The body's
 * write time is the recency that Trim sorts by, set when Store writes the file and moved forward
 * by Lookup. Failures show up as a missing entry, not as an error to the caller.
 */
#include "platform/net/http_cache.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace net {

namespace fs = std::filesystem;

namespace {

// The result becomes a file name on disk, so changing either constant makes every entry already
// stored unfindable. The multiplication is meant to overflow, which for uint64_t wraps.
uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The size is checked before the buffer is allocated, so an oversized file costs no memory. A
// missing file fails at file_size, and an empty one reads as an empty string.
bool ReadFile(const fs::path& p, std::string& out, size_t limit) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec || size > limit) return false;
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.resize(size_t(size));
    f.read(out.data(), std::streamsize(size));
    return bool(f) || f.gcount() == std::streamsize(size);
}

bool WriteAtomically(const fs::path& p, const std::string& data) {
    fs::path tmp = p;
    // The temporary file sits beside its target, so the rename stays within one file system. Its
    // extension is ".tmp", which TotalBytes and Trim pass over.
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(data.data(), std::streamsize(data.size()));
        if (!f) return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

}  // namespace

HttpCache::HttpCache(std::string dir, size_t maxBytes) : dir_(std::move(dir)), maxBytes_(maxBytes) {}

std::string HttpCache::BasePath(const std::string& url) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(url)));
    return (fs::path(dir_) / name).string();
}

std::optional<CacheEntry> HttpCache::Lookup(const std::string& url) {
    std::string base = BasePath(url);
    std::string metaText, body;
    // No readable record is a plain miss, and nothing is removed.
    if (!ReadFile(base + ".json", metaText, 64 * 1024)) return std::nullopt;
    CacheEntry e;
    // at() throws when a field is missing, while value() falls back to its default. Parse errors,
    // missing fields and the mismatch below all end in the catch, which deletes both files.
    try {
        auto j = nlohmann::json::parse(metaText);
        e.url = j.at("url").get<std::string>();
        e.contentType = j.value("contentType", "");
        e.etag = j.value("etag", "");
        e.lastModified = j.value("lastModified", "");
        e.storedAt = j.value("storedAt", int64_t(0));
        size_t size = j.at("size").get<size_t>();
        // Another address with the same hash, or a body that does not match its record: absent.
        if (e.url != url || !ReadFile(base + ".body", body, maxBytes_) || body.size() != size) throw 0;
    } catch (...) {
        std::error_code ec;
        fs::remove(base + ".json", ec);
        fs::remove(base + ".body", ec);
        return std::nullopt;
    }
    e.body = std::move(body);
    std::error_code ec;
    fs::last_write_time(base + ".body", fs::file_time_type::clock::now(), ec);  // recently used
    return e;
}

void HttpCache::Store(const CacheEntry& e) {
    if (e.body.size() > maxBytes_) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string base = BasePath(e.url);
    nlohmann::json j = {{"url", e.url},   {"contentType", e.contentType}, {"etag", e.etag},
                        {"lastModified", e.lastModified}, {"storedAt", e.storedAt}, {"size", e.body.size()}};
    // Body first: a record never points at a body that is not all there.
    fs::remove(base + ".json", ec);
    // The || stops at the first failure, so no record is written for a body that failed.
    if (!WriteAtomically(base + ".body", e.body) || !WriteAtomically(base + ".json", j.dump())) {
        fs::remove(base + ".body", ec);
        fs::remove(base + ".json", ec);
        return;
    }
    Trim();
}

void HttpCache::Touch(const std::string& url, int64_t now) {
    std::string base = BasePath(url);
    std::string metaText;
    if (!ReadFile(base + ".json", metaText, 64 * 1024)) return;
    try {
        auto j = nlohmann::json::parse(metaText);
        // The file belongs to another address with the same hash, so it is left as it is.
        if (j.at("url").get<std::string>() != url) return;
        j["storedAt"] = now;
        WriteAtomically(base + ".json", j.dump());
    } catch (...) {
    }
}

size_t HttpCache::TotalBytes() const {
    size_t total = 0;
    std::error_code ec;
    for (auto& f : fs::directory_iterator(dir_, ec))
        if (f.path().extension() == ".body") total += size_t(f.file_size(ec));
    return total;
}

// Adds up the bodies only, not the records. With a cap of 100 and bodies of 50, 40 and 30, oldest
// first, the total of 120 drops to 70 after one removal and the loop stops.
void HttpCache::Trim() {
    struct Item {
        fs::path body;
        fs::file_time_type used;
        size_t size;
    };
    std::vector<Item> items;
    size_t total = 0;
    std::error_code ec;
    for (auto& f : fs::directory_iterator(dir_, ec)) {
        if (f.path().extension() != ".body") continue;
        Item it{f.path(), f.last_write_time(ec), size_t(f.file_size(ec))};
        total += it.size;
        items.push_back(std::move(it));
    }
    if (total <= maxBytes_) return;
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.used < b.used; });
    for (const Item& it : items) {
        if (total <= maxBytes_) break;
        fs::path meta = it.body;
        meta.replace_extension(".json");
        // The record goes first: if the run ends between the two removals, the leftover body has
        // no record and Lookup reports a miss.
        fs::remove(meta, ec);
        fs::remove(it.body, ec);
        total -= it.size;
    }
}

}  // namespace net
