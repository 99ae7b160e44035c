#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port, run by threads of the
// test program itself. It serves canned replies by path (one request per connection) and
// remembers the requests it saw, so tests can check what the client sent (validators).
// It listens on the loopback address only and stops (joining every thread) when destroyed.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testnet {

struct SeenRequest {
    std::string method, path;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct Reply {
    int status = 200;
    std::string contentType = "application/xml";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra ones (Location, ETag...)
    bool chunked = false;        // Transfer-Encoding: chunked, no Content-Length
    int trickleMs = 0;           // > 0: send the body a few bytes at a time with this pause
    bool omitContentType = false;
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const SeenRequest&)>;
    LoopbackServer();  // binds and starts listening; port() is known from here on
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;

    void Serve(const std::string& path, Reply r);
    void Route(const std::string& path, Handler h);
    int port() const { return port_; }
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
    std::vector<SeenRequest> Requests() const;
    int Hits(const std::string& path) const;

private:
    void AcceptLoop();
    void Handle(int fd);
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex mu_;
    std::map<std::string, Handler> routes_;
    std::vector<SeenRequest> seen_;
    std::vector<std::thread> workers_;
};

}  // namespace testnet
