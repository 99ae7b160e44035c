#pragma once
// The download cache on disk: one body file and one small JSON file of validators (ETag,
// Last-Modified, content type, when stored) per address, under one folder, with a size cap.
//
// Used by WebClient on its worker thread only (not thread-safe on its own). A damaged or
// mismatched entry reads as absent and is removed; writes go through a temporary file and a
// rename, so a crash never leaves half a body that reads as whole. When the bodies add up to
// more than `maxBytes`, the least recently used entries go first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

struct CacheEntry {
    std::string url;
    std::string body;
    std::string contentType;
    std::string etag;          // as the server sent it, quotes included
    std::string lastModified;  // HTTP date, as sent
    int64_t storedAt = 0;      // unix seconds
};

class HttpCache {
public:
    HttpCache(std::string dir, size_t maxBytes);
    const std::string& dir() const { return dir_; }
    size_t maxBytes() const { return maxBytes_; }

    std::optional<CacheEntry> Lookup(const std::string& url);
    // Stores (replacing) and trims to the cap. A body larger than the whole cap is not kept.
    void Store(const CacheEntry& e);
    // Marks an entry as just confirmed by the server (304): fresh again, recently used.
    void Touch(const std::string& url, int64_t now);
    size_t TotalBytes() const;

private:
    std::string BasePath(const std::string& url) const;
    void Trim();
    std::string dir_;
    size_t maxBytes_;
};

}  // namespace net
