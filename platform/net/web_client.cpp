/*
 * Runs downloads on one worker thread through a curl multi handle, while callers poll for the
 * answers. Get queues a Job and wakes the worker; Run starts it with Begin, drives curl, turns a
 * finished transfer into a Response with Complete, and Finish puts that in `done`, where Take
 * picks it up. The mutex guards the queue, the cancel list and `done`; the active jobs, the cache
 * and the transfers belong to the worker. A process-wide shared client, built on first use, closes
 * the file.
 */
#include "platform/net/web_client.h"
#include "platform/engine/user_dirs.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/net/http_cache.h"
#include "platform/net/url_policy.h"

namespace net {

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Ok: return "ok";
        case Outcome::Refused: return "refused";
        case Outcome::NetworkError: return "network error";
        case Outcome::Timeout: return "timed out";
        case Outcome::HttpError: return "http error";
        case Outcome::WrongType: return "wrong content type";
        case Outcome::TooLarge: return "too large";
        case Outcome::TooManyRedirects: return "too many redirects";
        case Outcome::BadImage: return "bad image";
    }
    return "?";
}

namespace {

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The cast matters: std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The media type without parameters, lower case ("text/html; charset=utf-8" -> "text/html").
std::string MediaType(const std::string& contentType) {
    // Without a ';' find gives npos, and substr then takes the whole string.
    std::string t = Lower(contentType.substr(0, contentType.find(';')));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// A missing type or octet-stream says nothing about the content, so it passes. For XML,
// "application/rss+xml" passes by its suffix, while "text/html" is turned down for both kinds.
bool PlausibleType(BodyKind kind, const std::string& contentType) {
    std::string t = MediaType(contentType);
    if (t.empty() || t == "application/octet-stream") return true;
    if (kind == BodyKind::Image) return t.rfind("image/", 0) == 0;
    if (t == "application/xml" || t == "text/xml" || t == "text/plain") return true;
    return t.size() > 4 && t.compare(t.size() - 4, 4, "+xml") == 0;
}

// curl holds raw pointers to the Job and its errbuf during a transfer, so its address must not
// change. Jobs therefore live behind unique_ptr, and moving one between containers leaves the Job
// in place.
struct Job {
    WebClient::Id id = 0;
    Request req;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    // Tells our own stop in OnWrite apart from other write errors.
    bool tooLarge = false;
    std::string refusal;  // set by the pre-request check of a redirect hop
    std::optional<CacheEntry> cached;
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Returning fewer bytes than were offered makes curl abort. With a limit of 100 and 80 held, a
// chunk of 20 still fits, but one of 30 ends the transfer.
size_t OnWrite(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<Job*>(user);
    size_t bytes = size * n;
    if (job->body.size() + bytes > job->req.maxBytes) {
        job->tooLarge = true;
        return 0;  // CURLE_WRITE_ERROR: stops the transfer here
    }
    job->body.append(data, bytes);
    return bytes;
}

// Runs before every request, redirects included, once the connection is up. Under the test
// switch plain http is enabled for the loopback server, so each hop is checked here: its
// address must still be allowed and the peer must be the loopback address.
int OnPrereq(void* user, char* primaryIp, char* localIp, int primaryPort, int localPort) {
    auto* job = static_cast<Job*>(user);
    char* url = nullptr;
    curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &url);
    std::string why;
    if (!url || !IsFetchAllowed(url, &why)) {
        // Complete finds this text and reports Refused instead of a network error.
        job->refusal = "redirect to " + std::string(url ? url : "?") + " refused: " + why;
        return CURL_PREREQFUNC_ABORT;
    }
    if (std::strncmp(url, "http://", 7) == 0 && std::strcmp(primaryIp, "127.0.0.1") != 0) {
        job->refusal = "plain http to " + std::string(primaryIp) + " refused";
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

}  // namespace

struct WebClient::Impl {
    ClientOptions opt;
    std::unique_ptr<HttpCache> cache;
    CURLM* multi = nullptr;
    std::thread worker;

    mutable std::mutex mu;
    bool stop = false;
    Id nextId = 1;
    std::deque<std::unique_ptr<Job>> queued;       // guarded by mu
    std::vector<Id> cancels;                       // guarded by mu
    std::unordered_map<Id, Response> done;         // guarded by mu
    // Raised in Get, lowered in Finish or when the worker carries out a cancel. Being atomic, it
    // can be read without the mutex.
    std::atomic<size_t> pending{0};
    // Only the worker writes this, so its separate load and store cannot lose an update.
    std::atomic<int> peak{0};

    std::vector<std::unique_ptr<Job>> active;      // worker only

    // Decodes an image body on this thread; false (and a BadImage answer) when it does not.
    static bool Decode(const Job& job, Response& r) {
        // Complete decodes a fresh image before caching it, and Finish then calls this again. The
        // image.ok test keeps the second call from decoding the body that the first one emptied.
        if (!r.ok() || !job.req.decodeImage || r.image.ok) return true;
        r.image = image::DecodeImage(r.body.data(), r.body.size(), job.req.imageLimits);
        r.body.clear();
        r.body.shrink_to_fit();
        if (r.image.ok) return true;
        r.outcome = Outcome::BadImage;
        r.error = job.req.url + ": " + r.image.error;
        return false;
    }

    // Decoding comes before the lock, so Done and Take do not wait for it. Cached answers get
    // their image here, as they do not pass through the decode in Complete.
    void Finish(Job& job, Response r) {
        Decode(job, r);
        r.url = job.req.url;
        // Errors name addresses that came from downloads: keep them one printable line.
        if (r.error.size() > 600) r.error.resize(600);
        for (char& c : r.error)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
        std::lock_guard<std::mutex> lock(mu);
        // The answer is stored before the count drops, so a caller who sees the lower count will
        // find the answer with Done.
        done[job.id] = std::move(r);
        --pending;
    }

    Response FromCache(const CacheEntry& e, bool stale) {
        Response r;
        r.outcome = Outcome::Ok;
        r.status = 200;
        r.contentType = e.contentType;
        r.body = e.body;
        r.fromCache = true;
        r.stale = stale;
        return r;
    }

    // Returns false when the job finished without a transfer (refused, or fresh in the cache).
    bool Begin(Job& job) {
        std::string why;
        // The policy comes before the cache, so a refused address gets no cached copy either.
        if (!IsFetchAllowed(job.req.url, &why)) {
            Response r;
            r.outcome = Outcome::Refused;
            r.error = job.req.url + ": " + why;
            Finish(job, std::move(r));
            return false;
        }
        if (cache && job.req.useCache) {
            job.cached = cache->Lookup(job.req.url);
            // With a freshness of 300 seconds, an entry stored at 1000 is served as it is up to
            // 1299; from 1300 on the server is asked again. A cached body over this request's own
            // limit also leads to a transfer.
            if (job.cached && Now() - job.cached->storedAt < opt.cacheFreshSeconds &&
                job.cached->body.size() <= job.req.maxBytes) {
                Finish(job, FromCache(*job.cached, false));
                return false;
            }
        }
        CURL* e = curl_easy_init();
        job.easy = e;
        bool loopback = IsLoopbackHttp(job.req.url) && LoopbackHttpAllowed();
        curl_easy_setopt(e, CURLOPT_URL, job.req.url.c_str());
        // Normally curl itself turns down any hop that is not https. For the loopback server http
        // has to be enabled, which is why OnPrereq is installed to check the hops.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, loopback ? "http,https" : "https");
        if (loopback) {
            curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnPrereq);
            curl_easy_setopt(e, CURLOPT_PREREQDATA, &job);
        }
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(opt.maxRedirects));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, opt.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, opt.totalTimeoutMs);
        // These two work as a pair: a transfer that stays below this speed for lowSpeedSeconds is
        // given up, even if the total timeout is still far off.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, opt.lowSpeedBytesPerSecond);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, opt.lowSpeedSeconds);
        // Stops a body whose announced length is too large before it is read. OnWrite covers
        // bodies that announce no length.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.req.maxBytes));
        // Keeps curl from using signals for timeouts, which do not suit a process with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Corventa/1.0");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errbuf);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
        // With validators sent, the server can answer 304 without a body, and Complete then reuses
        // the cached one.
        if (job.cached) {
            if (!job.cached->etag.empty())
                job.headers = curl_slist_append(job.headers, ("If-None-Match: " + job.cached->etag).c_str());
            if (!job.cached->lastModified.empty())
                job.headers = curl_slist_append(job.headers, ("If-Modified-Since: " + job.cached->lastModified).c_str());
            // curl does not copy this list, so it must live until Release has cleaned up the
            // handle.
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
        }
        curl_multi_add_handle(multi, e);
        return true;
    }

    static std::string Header(CURL* e, const char* name) {
        curl_header* h = nullptr;
        // The -1 asks for the last request, so after redirects the header comes from the final
        // response. A value over 512 characters counts as absent.
        if (curl_easy_header(e, name, 0, CURLH_HEADER, -1, &h) == CURLHE_OK && h && h->value) {
            std::string v = h->value;
            return v.size() <= 512 ? v : std::string();
        }
        return {};
    }

    Response Complete(Job& job, CURLcode code) {
        Response r;
        CURL* e = job.easy;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
        const std::string& url = job.req.url;
        // Status and content type read so far stay in the answer; only the body is dropped.
        auto fail = [&](Outcome o, std::string why) {
            r.outcome = o;
            r.error = url + ": " + why;
            r.body.clear();
            return r;
        };
        if (code != CURLE_OK) {
            std::string detail = job.errbuf[0] ? job.errbuf : curl_easy_strerror(code);
            // The order matters: a stop in OnWrite or OnPrereq also arrives as a curl error, so
            // our own flags are looked at before the general codes.
            if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                return fail(Outcome::TooLarge, "body over the limit of " + std::to_string(job.req.maxBytes) + " bytes");
            if (!job.refusal.empty()) return fail(Outcome::Refused, job.refusal);
            // Begin has already checked the first address, so this code points to a redirect.
            if (code == CURLE_UNSUPPORTED_PROTOCOL) return fail(Outcome::Refused, "redirect to a non-https address refused");
            if (code == CURLE_TOO_MANY_REDIRECTS)
                return fail(Outcome::TooManyRedirects, "more than " + std::to_string(opt.maxRedirects) + " redirects");
            if (code == CURLE_OPERATION_TIMEDOUT) return fail(Outcome::Timeout, "timed out (" + detail + ")");
            return fail(Outcome::NetworkError, detail);
        }
        char* ct = nullptr;
        curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &ct);
        r.contentType = ct ? ct : "";
        // Touch restarts the freshness period, so requests soon after this one need no transfer.
        // The outcome is Ok although the status stays 304.
        if (r.status == 304 && job.cached) {
            cache->Touch(url, Now());
            Response c = FromCache(*job.cached, false);
            c.status = 304;
            return c;
        }
        // Redirects have been followed by now, so any other status, a 204 included, counts as an
        // error.
        if (r.status != 200) return fail(Outcome::HttpError, "HTTP status " + std::to_string(r.status));
        if (!PlausibleType(job.req.kind, r.contentType))
            return fail(Outcome::WrongType, "content type \"" + r.contentType + "\" is not " +
                                                (job.req.kind == BodyKind::Image ? "an image" : "an XML document"));
        r.outcome = Outcome::Ok;
        r.body = std::move(job.body);
        // Decode empties r.body, so the encoded bytes are copied first; the cache keeps those, not
        // the pixels.
        std::string encoded = job.req.decodeImage && cache && job.req.useCache ? r.body : std::string();
        if (!Decode(job, r)) return r;  // what does not decode is not kept
        if (cache && job.req.useCache) {
            CacheEntry c;
            c.url = url;
            c.body = job.req.decodeImage ? std::move(encoded) : r.body;
            c.contentType = r.contentType;
            c.etag = Header(e, "ETag");
            c.lastModified = Header(e, "Last-Modified");
            c.storedAt = Now();
            cache->Store(c);
        }
        return r;
    }

    // The order is required: the easy handle leaves the multi handle before its cleanup, and the
    // header list is freed once no handle uses it. A job without a handle passes through
    // unchanged.
    void Release(Job& job) {
        if (job.easy) {
            curl_multi_remove_handle(multi, job.easy);
            curl_easy_cleanup(job.easy);
            job.easy = nullptr;
        }
        curl_slist_free_all(job.headers);
        job.headers = nullptr;
    }

    // Each pass carries out cancels, fills free slots, lets curl work, hands over finished
    // transfers and then sleeps in poll. Cancels are done here because the curl handles belong to
    // this thread.
    void Run() {
        while (true) {
            std::vector<std::unique_ptr<Job>> starting;
            {
                std::lock_guard<std::mutex> lock(mu);
                if (stop) break;
                for (Id c : cancels) {
                    if (done.erase(c)) continue;  // it finished just before the cancel got here
                    auto q = std::find_if(queued.begin(), queued.end(), [c](auto& j) { return j->id == c; });
                    if (q != queued.end()) {
                        queued.erase(q);
                        --pending;
                    }
                    auto a = std::find_if(active.begin(), active.end(), [c](auto& j) { return j->id == c; });
                    if (a != active.end()) {
                        Release(**a);
                        active.erase(a);
                        --pending;
                    }
                }
                cancels.clear();
                // With a maximum of 4 and 3 active, one job leaves the queue and the rest wait for
                // a later pass.
                while (!queued.empty() && int(active.size() + starting.size()) < opt.maxConcurrent) {
                    starting.push_back(std::move(queued.front()));
                    queued.pop_front();
                }
            }
            // Begin runs outside the lock: it may read the cache from disk, and it may call
            // Finish, which takes the same non-recursive mutex.
            for (auto& j : starting)
                if (Begin(*j)) active.push_back(std::move(j));
            peak = std::max(peak.load(), int(active.size()));

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(), [m](auto& j) { return j->easy == m->easy_handle; });
                if (it == active.end()) continue;
                Job& job = **it;
                // The result has to be read before Release, since removing the handle invalidates
                // the message.
                Response r = Complete(job, m->data.result);
                // The network failed: the last good copy stands in, marked stale. A server
                // that answers 4xx has spoken, so its answer is kept.
                bool serverSaidNo = r.outcome == Outcome::HttpError && r.status < 500;
                // A timeout, a 503 or an image that does not decode falls back to the cached copy;
                // a 404 or a refusal does not.
                if (!r.ok() && job.cached && !serverSaidNo && r.outcome != Outcome::Refused &&
                    job.cached->body.size() <= job.req.maxBytes) {
                    std::string why = r.error;
                    r = FromCache(*job.cached, true);
                    // The answer now counts as Ok, but the text still tells why the copy is stale.
                    r.error = why;
                }
                // Job has no destructor that frees its curl handles, so Release must come before
                // the erase, which also ends the life of `job`.
                Release(job);
                Finish(job, std::move(r));
                active.erase(it);
            }
            // Socket activity or curl_multi_wakeup ends the wait early, so a new job need not sit
            // out the idle second.
            curl_multi_poll(multi, nullptr, 0, active.empty() ? 1000 : 50, nullptr);
        }
        // Jobs cut off by a stop get no Response.
        for (auto& j : active) Release(*j);
        active.clear();
    }
};

namespace {
std::once_flag g_curlInit;
}

WebClient::WebClient(ClientOptions options) : impl_(std::make_unique<Impl>()) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->opt = std::move(options);
    // With a limit of 0 Run would never take a job from the queue.
    impl_->opt.maxConcurrent = std::max(1, impl_->opt.maxConcurrent);
    if (!impl_->opt.cacheDir.empty())
        impl_->cache = std::make_unique<HttpCache>(impl_->opt.cacheDir, impl_->opt.cacheMaxBytes);
    impl_->multi = curl_multi_init();
    // Started last, because Run uses the options, the cache and the multi handle at once.
    impl_->worker = std::thread([this] { impl_->Run(); });
}

WebClient::~WebClient() {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->stop = true;
    }
    curl_multi_wakeup(impl_->multi);
    // The worker still removes its handles from the multi handle on the way out, so it has to end
    // before the cleanup.
    impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

WebClient::Id WebClient::Get(Request r) {
    auto job = std::make_unique<Job>();
    job->req = std::move(r);
    Id id;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        id = impl_->nextId++;
        job->id = id;
        impl_->queued.push_back(std::move(job));
        // Counted under the lock, so the worker cannot finish the job and lower the count before
        // it was raised.
        ++impl_->pending;
    }
    curl_multi_wakeup(impl_->multi);
    return id;
}

bool WebClient::Done(Id id) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->done.count(id) != 0;
}

// Hands an answer out once: a second call, like one for an unfinished or cancelled id, gives
// nullopt.
std::optional<Response> WebClient::Take(Id id) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    auto it = impl_->done.find(id);
    if (it == impl_->done.end()) return std::nullopt;
    Response r = std::move(it->second);
    impl_->done.erase(it);
    return r;
}

// A finished answer is dropped right here. Otherwise the worker does the work on its next pass,
// and Pending counts the job until then.
void WebClient::Cancel(Id id) {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        if (impl_->done.erase(id)) return;
        impl_->cancels.push_back(id);
    }
    curl_multi_wakeup(impl_->multi);
}

size_t WebClient::Pending() const { return impl_->pending; }
int WebClient::PeakConcurrent() const { return impl_->peak; }
const ClientOptions& WebClient::options() const { return impl_->opt; }

namespace {
std::unique_ptr<WebClient>& SharedSlot() {
    static std::unique_ptr<WebClient> c;
    return c;
}
}  // namespace

// After ShutdownSharedClient the next call builds a new client, and references from earlier calls
// no longer hold. The slot has no lock, so calls that create or reset it must not overlap.
WebClient& SharedClient() {
    auto& c = SharedSlot();
    if (!c) {
        ClientOptions o;
        o.cacheDir = eng::UserDirs::Path(eng::UserDir::Cache, "web");
        c = std::make_unique<WebClient>(o);
    }
    return *c;
}

void ShutdownSharedClient() { SharedSlot().reset(); }

void ResetSharedClient(ClientOptions options) {
    // The old client goes first, so its worker has ended before a new one may open the same cache
    // folder.
    SharedSlot().reset();
    SharedSlot() = std::make_unique<WebClient>(std::move(options));
}

}  // namespace net
