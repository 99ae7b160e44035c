#pragma once
// Web requests on libcurl, off the main thread: Get() queues and returns at once; one worker
// thread runs the transfers (at most `maxConcurrent` at a time); the game polls Done()/Take()
// once per frame and never waits on the network.
//
// Every transfer is treated as hostile input:
//  * only addresses IsFetchAllowed() accepts (https while the network is on; loopback http under
//    the test switch), with
//    TLS verification on, at most 3 redirects, each https (CURLOPT_PROTOCOLS_STR and
//    CURLOPT_REDIR_PROTOCOLS_STR);
//  * connect and total timeouts and a low-speed limit;
//  * the body capped at Request::maxBytes in the write callback (a declared Content-Length over
//    the cap stops it before the body; chunked bodies have no declared length, and this libcurl
//    has no option that caps them);
//  * a result is data only for status 200 (or 304 against the cache) with a plausible content
//    type for its kind: a 404 page or a captive portal's HTML is an error, not a document.
// With a cache folder set, bodies are kept on disk with their ETag / Last-Modified: a recent
// copy is served without the network, an older one is revalidated, and when the network fails
// the last good copy is served (marked stale).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/image/image_decode.h"

namespace net {

enum class BodyKind {
    Document,  // XML or plain text: application/xml, text/xml, text/plain, *+xml, octet-stream, none
    Image,     // image/*, octet-stream, none
};

struct Request {
    std::string url;
    BodyKind kind = BodyKind::Document;
    size_t maxBytes = 256 * 1024;  // body cap, bytes
    bool useCache = true;          // when the client has a cache folder
    // Images: decode on the worker with these limits (Response::image); a body that does not
    // decode is a BadImage failure and is not cached.
    bool decodeImage = false;
    image::DecodeLimits imageLimits;
};

enum class Outcome {
    Ok,
    Refused,          // address not allowed (scheme, form, redirect to plain http)
    NetworkError,     // could not connect, TLS failure, reset...
    Timeout,          // connect, total or low-speed limit
    HttpError,        // a status other than 200
    WrongType,        // content type not plausible for the kind (an HTML page for the catalogue)
    TooLarge,         // body over the cap
    TooManyRedirects,
    BadImage,         // the image did not decode within its limits
};
const char* OutcomeName(Outcome o);

struct Response {
    Outcome outcome = Outcome::NetworkError;
    bool ok() const { return outcome == Outcome::Ok; }
    long status = 0;          // HTTP status of the last hop (0 when none)
    std::string url;          // as requested
    std::string contentType;
    std::string body;
    std::string error;        // for the log: what went wrong, naming the address
    bool fromCache = false;   // served from the disk cache (fresh, revalidated or stale)
    bool stale = false;       // the network failed and the last good copy was served
    image::DecodedImage image;  // with Request::decodeImage (the body is then dropped)
};

struct ClientOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    long lowSpeedBytesPerSecond = 256;  // slower than this ...
    long lowSpeedSeconds = 10;          // ... for this long aborts
    int maxConcurrent = 4;
    int maxRedirects = 3;
    std::string cacheDir;               // "" = no cache
    size_t cacheMaxBytes = 16u << 20;
    long cacheFreshSeconds = 24 * 3600;  // younger copies are served without asking the server
};

class WebClient {
public:
    using Id = uint64_t;  // 0 is never an id
    explicit WebClient(ClientOptions options = {});
    ~WebClient();  // cancels what is running and joins the worker
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    Id Get(Request r);
    bool Done(Id id) const;
    // The result once done (then forgotten); nullopt while running or for unknown ids.
    std::optional<Response> Take(Id id);
    void Cancel(Id id);
    // Requests queued or running (not yet done).
    size_t Pending() const;
    // The most transfers that ran at once so far (tests check the concurrency cap with it).
    int PeakConcurrent() const;
    const ClientOptions& options() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The shared client of the running game (created on first use, caching under the data folder's
// "cache/web"); Shutdown() ends it before exit.
WebClient& SharedClient();
void ShutdownSharedClient();
// Replaces the shared client by one with these options (tests: a loopback cache folder, short
// timeouts).
void ResetSharedClient(ClientOptions options);

}  // namespace net
