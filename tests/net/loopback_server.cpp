#include "tests/net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace testnet {

namespace {

// send may take only part of the buffer, so it repeats until nothing is left. MSG_NOSIGNAL turns a
// closed peer into a false result instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        data += k;
        n -= size_t(k);
    }
    return true;
}
bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LoopbackServer::LoopbackServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;  // ephemeral
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 64) != 0)
        throw std::runtime_error("bind/listen on 127.0.0.1");
    // The kernel chose the port at bind, so it has to be read back, and before the accept thread
    // starts.
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined first so that no worker can be added afterwards. Workers are then
// moved out and joined without the lock, because Handle takes the same mutex and would deadlock.
LoopbackServer::~LoopbackServer() {
    stop_ = true;
    acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> ws;
    {
        std::lock_guard<std::mutex> lock(mu_);
        ws.swap(workers_);
    }
    for (auto& t : ws) t.join();
}

void LoopbackServer::Serve(const std::string& path, Reply r) {
    Route(path, [r](const SeenRequest&) { return r; });
}

// A later call for the same path replaces the earlier handler. Paths are given without a query, as
// Handle strips it before the lookup.
void LoopbackServer::Route(const std::string& path, Handler h) {
    std::lock_guard<std::mutex> lock(mu_);
    routes_[path] = std::move(h);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy, so the caller can walk it while workers go on adding requests.
std::vector<SeenRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

// Compares the path with its query: a request for /a?x=1 is routed as /a but not counted by
// Hits("/a").
int LoopbackServer::Hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mu_);
    return int(std::count_if(seen_.begin(), seen_.end(), [&](const SeenRequest& r) { return r.path == path; }));
}

void LoopbackServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Held while the thread is stored, since the destructor swaps the same list. Finished
        // workers stay there until then.
        std::lock_guard<std::mutex> lock(mu_);
        workers_.emplace_back([this, fd] { Handle(fd); });
    }
}

void LoopbackServer::Handle(int fd) {
    std::string in;
    char buf[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading stops at the blank line, the size limit, shutdown or five seconds in total, and
    // whatever arrived is then parsed. Bytes of a request body are not waited for.
    while (in.find("\r\n\r\n") == std::string::npos && in.size() < 16384 && !stop_ &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0) break;
        in.append(buf, size_t(k));
    }
    SeenRequest req;
    size_t lineEnd = in.find("\r\n");
    if (lineEnd != std::string::npos) {
        std::string line = in.substr(0, lineEnd);
        size_t s1 = line.find(' '), s2 = line.find(' ', s1 + 1);
        if (s1 != std::string::npos && s2 != std::string::npos) {
            req.method = line.substr(0, s1);
            req.path = line.substr(s1 + 1, s2 - s1 - 1);
        }
        size_t pos = lineEnd + 2;
        while (pos < in.size()) {
            size_t e = in.find("\r\n", pos);
            // An empty line, where the next break is right at pos, ends the headers.
            if (e == std::string::npos || e == pos) break;
            std::string h = in.substr(pos, e - pos);
            size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::string name = h.substr(0, colon);
                for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
                std::string value = h.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                // Names are lower-cased so handlers can look them up in one form; when a header
                // repeats, the last value wins.
                req.headers[name] = value;
            }
            pos = e + 2;
        }
    }
    Handler h;
    {
        // The request is logged before the reply goes out, so a client that has its answer is
        // already counted. The handler is copied and run after the lock is released, so it may
        // call the server's own methods.
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back(req);
        std::string path = req.path.substr(0, req.path.find('?'));
        if (auto it = routes_.find(path); it != routes_.end()) h = it->second;
    }
    Reply r;
    if (h) {
        r = h(req);
    } else {
        r.status = 404;
        r.contentType = "text/html";
        r.body = "<html><body>not here</body></html>";
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    if (!r.omitContentType && !r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    // A 304 or a HEAD reply carries no body, and its Content-Length is sent as 0.
    bool bodyless = r.status == 304 || req.method == "HEAD";
    if (r.chunked && !bodyless) head += "Transfer-Encoding: chunked\r\n";
    else head += "Content-Length: " + std::to_string(bodyless ? 0 : r.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = SendAll(fd, head);
    if (ok && !bodyless) {
        // Trickling takes priority over chunk size. Without it, a chunked body of 10000 bytes goes
        // out as 8192 and then 1808.
        size_t piece = r.trickleMs > 0 ? 4 : (r.chunked ? 8192 : r.body.size());
        if (piece == 0) piece = 1;
        for (size_t off = 0; ok && off < r.body.size() && !stop_; off += piece) {
            size_t n = std::min(piece, r.body.size() - off);
            if (r.chunked) {
                char size[32];
                // Chunk sizes are hexadecimal, so 8192 is written as 2000.
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                ok = SendAll(fd, size) && SendAll(fd, r.body.data() + off, n) && SendAll(fd, "\r\n", 2);
            } else {
                ok = SendAll(fd, r.body.data() + off, n);
            }
            if (r.trickleMs > 0 && off + n < r.body.size()) std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
        }
        // The zero-length chunk marks the end of a chunked body; it is skipped once a send has
        // failed.
        if (ok && r.chunked) SendAll(fd, "0\r\n\r\n", 5);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace testnet
