// The web client against the loopback server: the disk cache's revalidation, offline copies and
// size cap, the concurrency cap, cancelling, and refusing addresses before any contact.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/net/http_cache.h"
#include "platform/net/url_policy.h"
#include "platform/net/web_client.h"
#include "tests/net/catalogue_fixtures.h"

namespace {

// Runs a real client against an in-process server and checks both what the client returns and what
// the server saw. The fixture owns the server and a cache directory for each test; the test body
// makes its own client from Options, so the client is gone before the server stops. Fetch builds a
// request and blocks in Wait until the answer is taken, which makes successive fetches strictly
// sequential. Tests that need overlapping or cancelled transfers call Get themselves.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server speaks plain http, which the address rule refuses without this switch.
        net::AllowLoopbackHttpForTests(true);
        testnet::InstallCatalogueFixtures(server);
        // Named after the running test and emptied first, so copies left by another test or an
        // earlier run cannot pass for cache hits.
        cacheDir = std::filesystem::path(CORVENTA_TEST_TMP) / ("webcache-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(cacheDir);
    }
    void TearDown() override { net::AllowLoopbackHttpForTests(false); }
    // With freshSeconds at 0 a stored copy must be checked with the server at once; 3600 lets it
    // answer alone for the whole test. Both timeouts are shorter than the 10 s in Wait, so a stuck
    // transfer ends with the client's own error first.
    net::ClientOptions Options(long freshSeconds = 0) {
        net::ClientOptions o;
        o.connectTimeoutMs = 2000;
        o.totalTimeoutMs = 4000;
        o.cacheDir = cacheDir.string();
        o.cacheFreshSeconds = freshSeconds;
        return o;
    }
    static net::Response Wait(net::WebClient& c, net::WebClient::Id id) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!c.Done(id) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Taken even after the deadline: a missing answer is recorded as a failure and replaced by
        // an empty Response. ASSERT cannot be used here because the function returns a value.
        auto r = c.Take(id);
        EXPECT_TRUE(r.has_value()) << "no answer in 10 s";
        return r.value_or(net::Response{});
    }
    net::Response Fetch(net::WebClient& c, const std::string& path, net::BodyKind kind = net::BodyKind::Document) {
        net::Request r;
        r.url = server.Url(path);
        r.kind = kind;
        // Images may take 2 MiB, documents 256 KiB.
        r.maxBytes = kind == net::BodyKind::Image ? (2u << 20) : 256u * 1024;
        return Wait(c, c.Get(r));
    }
    testnet::LoopbackServer server;
    std::filesystem::path cacheDir;
};

}  // namespace

TEST_F(WebClientTest, RevalidatesWithETagAndLastModifiedAndServesTheCopyOn304) {
    net::WebClient client(Options(0));
    net::Response first = Fetch(client, "/etag.xml");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_FALSE(first.fromCache);
    net::Response second = Fetch(client, "/etag.xml");
    ASSERT_TRUE(second.ok()) << second.error;
    // The status is the server's 304 while the body comes from disk, so ok() must not be read as
    // "status 200".
    EXPECT_EQ(second.status, 304);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.body, first.body);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].headers["if-none-match"], "\"v1\"");
    EXPECT_EQ(seen[1].headers["if-modified-since"], "Tue, 01 Dec 2026 10:00:00 GMT");
}

TEST_F(WebClientTest, AFreshCopyNeedsNoNetworkAndAStaleOneStandsInWhenTheServerIsGone) {
    std::string url;
    {
        // The inner scope ends this client before the next one opens the same directory.
        net::WebClient client(Options(3600));
        ASSERT_TRUE(Fetch(client, "/catalogue.xml").ok());
        net::Response again = Fetch(client, "/catalogue.xml");
        EXPECT_TRUE(again.fromCache);
        EXPECT_EQ(server.Hits("/catalogue.xml"), 1) << "a fresh copy is not asked for again";
        url = server.Url("/catalogue.xml");
    }
    // The next start, offline: the old copy (now past its freshness) is what the player gets.
    server.Serve("/catalogue.xml", testnet::Reply{500, "text/plain", "down"});
    // Zero freshness makes the copy stored a moment ago count as old, without waiting an hour.
    net::WebClient client(Options(0));
    net::Response offline = Fetch(client, "/catalogue.xml");
    ASSERT_TRUE(offline.ok()) << offline.error;
    EXPECT_TRUE(offline.stale);
    EXPECT_NE(offline.error.find("HTTP status 500"), std::string::npos) << offline.error;
    EXPECT_NE(offline.body.find("Desert Convoy"), std::string::npos);
    // A 404 is the server's answer, not an outage: the old copy is not shown.
    server.Serve("/catalogue.xml", testnet::Reply{404, "text/html", "<html/>"});
    EXPECT_EQ(Fetch(client, "/catalogue.xml").outcome, net::Outcome::HttpError);
}

TEST_F(WebClientTest, TheCacheKeepsUnderItsCapDroppingTheLeastRecentlyUsed) {
    net::ClientOptions o = Options(3600);
    std::string icon = testnet::MakePng(128, 128, 0);
    // With icons of 1000 bytes the cap would be 2500: two fit, and the third brings the total to
    // 3000 and pushes one out.
    o.cacheMaxBytes = icon.size() * 2 + icon.size() / 2;  // room for two icons
    net::WebClient client(o);
    for (int i : {0, 1, 2}) ASSERT_TRUE(Fetch(client, "/icon/" + std::to_string(i) + ".png", net::BodyKind::Image).ok());
    // A second cache object on the same directory, so the checks read what the client really left
    // on disk.
    net::HttpCache cache(o.cacheDir, o.cacheMaxBytes);
    EXPECT_LE(cache.TotalBytes(), o.cacheMaxBytes);
    EXPECT_FALSE(cache.Lookup(server.Url("/icon/0.png")).has_value()) << "oldest went first";
    EXPECT_TRUE(cache.Lookup(server.Url("/icon/2.png")).has_value());
    // A damaged record reads as absent rather than as a wrong body.
    for (auto& f : std::filesystem::directory_iterator(cacheDir))
        if (f.path().extension() == ".body") std::filesystem::resize_file(f.path(), 10);
    // The bodies were cut to 10 bytes but their records remain, so the lookup has to notice the
    // mismatch.
    EXPECT_FALSE(cache.Lookup(server.Url("/icon/2.png")).has_value());
}

TEST_F(WebClientTest, AtMostFourTransfersRunAtOnce) {
    // The server holds every answer until the gate opens, so it sees exactly the requests the
    // client has running at once.
    std::atomic<bool> open{false};
    std::string icon = testnet::MakePng(16, 16, 0);
    for (int i = 0; i < 10; ++i)
        server.Route("/gate/" + std::to_string(i) + ".png", [&open, icon](const testnet::SeenRequest&) {
            while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return testnet::Reply{200, "image/png", icon};
        });
    net::ClientOptions o = Options(0);
    o.cacheDir.clear();
    net::WebClient client(o);
    std::vector<net::WebClient::Id> ids;
    for (int i = 0; i < 10; ++i) {
        net::Request r;
        r.url = server.Url("/gate/" + std::to_string(i) + ".png");
        r.kind = net::BodyKind::Image;
        ids.push_back(client.Get(r));
    }
    // Pending counts queued requests as well as running ones.
    EXPECT_EQ(client.Pending(), 10u);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (server.Requests().size() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Gives a fifth request time to show up; without the pause the count of four could pass merely
    // because it was read early. The 3 s wait and this pause together stay under the 4 s transfer
    // timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.Requests().size(), 4u);
    open = true;
    for (auto id : ids) EXPECT_TRUE(Wait(client, id).ok());
    EXPECT_EQ(client.Pending(), 0u);
    EXPECT_EQ(server.Requests().size(), 10u);
}

TEST_F(WebClientTest, RefusedAddressesAreNeverContactedAndCancelledOnesNeverAnswer) {
    net::WebClient client(Options(0));
    for (const char* url : {"http://127.0.0.2:9/x.xml", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        net::Request r;
        r.url = url;
        // A refusal arrives like any other answer, through an id and Take.
        net::Response resp = Wait(client, client.Get(r));
        EXPECT_EQ(resp.outcome, net::Outcome::Refused) << url;
        EXPECT_NE(resp.error.find(url), std::string::npos) << "the error names the address: " << resp.error;
    }
    net::Request slow;
    slow.url = server.Url("/slow.xml");
    auto id = client.Get(slow);
    // Time for the transfer to get going before it is cancelled; the second pause lets a late
    // answer appear if there were one. Wait is no use for a cancelled id: it would poll for 10 s
    // and then record a failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.Cancel(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(client.Done(id));
    EXPECT_EQ(client.Pending(), 0u);
}
