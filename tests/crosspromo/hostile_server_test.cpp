// Everything the catalogue reads comes from a server we do not control. Each answer the
// loopback server can give, from the good catalogue to the hostile ones, through the same
// steps the game takes (fetch, then read the document or decode the image), in one table.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "crosspromo/catalogue.h"
#include "platform/net/url_policy.h"
#include "platform/net/web_client.h"
#include "tests/net/catalogue_fixtures.h"

namespace {

// One row follows an answer through both stages. The transfer has its own outcome, and only a
// document that arrived is then parsed, so a row can expect a successful fetch and still a refused
// document.
struct Case {
    const char* path;
    bool image;
    net::Outcome fetch;          // what the transfer gives
    bool documentOk;             // documents only: whether the catalogue reads
    // Searched for as a part of the error text. An empty string is found in any text, so rows that
    // expect success leave the error unchecked.
    const char* errorPart;       // in the transfer's or the reader's error
    // Runs only when the document was read; null means there is nothing more to check.
    std::function<void(const crosspromo::CatalogueParse&)> check;
};

}  // namespace

TEST(HostileServer, EveryAnswerHasItsClearOutcome) {
    using O = net::Outcome;
    // Declared before the client, so it is destroyed after it and stays up as long as the client
    // may have transfers running.
    testnet::LoopbackServer server;
    testnet::InstallCatalogueFixtures(server);
    // The loopback server speaks plain http, which the address rules admit only with this switch.
    // It is not tied to any object here, so it has to be turned off again at the end.
    net::AllowLoopbackHttpForTests(true);
    net::ClientOptions opt;
    opt.connectTimeoutMs = 2000;
    opt.totalTimeoutMs = 4000;
    // Both limits matter to the slow answer: about 13 bytes a second stays under 200 for a whole
    // second, so the transfer can be given up before the total of four seconds.
    opt.lowSpeedBytesPerSecond = 200;  // the slow server trickles ~13 bytes a second
    opt.lowSpeedSeconds = 1;
    net::WebClient client(opt);

    const Case cases[] = {
        {"/catalogue.xml", false, O::Ok, true, "",
         [](const crosspromo::CatalogueParse& p) {
             EXPECT_EQ(p.account, testnet::kFixtureAccount);
             // An ASSERT inside these lambdas leaves only the lambda. It guards the indexing below
             // it, and the remaining rows still run.
             ASSERT_EQ(p.games.size(), 4u);
             EXPECT_EQ(p.games[2].name, "Night Raid: Mountain Pass");
             EXPECT_EQ(p.games[1].rating, "3");
         }},
        {"/missing.xml", false, O::HttpError, false, "HTTP status 404", nullptr},
        {"/portal.xml", false, O::WrongType, false, "\"text/html; charset=utf-8\" is not an XML document", nullptr},
        {"/big-chunked.xml", false, O::TooLarge, false, "over the limit of 262144 bytes", nullptr},
        {"/big-length.xml", false, O::TooLarge, false, "over the limit of 262144 bytes", nullptr},
        {"/big.png", true, O::TooLarge, false, "over the limit of 2097152 bytes", nullptr},
        {"/slow.xml", false, O::Timeout, false, "timed out", nullptr},
        {"/redirect-http.xml", false, O::Refused, false, "redirect to http://localhost", nullptr},
        {"/loop.xml", false, O::TooManyRedirects, false, "more than 3 redirects", nullptr},
        {"/dtd.xml", false, O::Ok, false, "document type declarations are not accepted", nullptr},
        {"/huge.png", true, O::BadImage, false, "declares 60000x60000", nullptr},
        {"/truncated.png", true, O::BadImage, false, "truncated", nullptr},
        {"/icon/0.png", true, O::Ok, false, "", nullptr},
        {"/missing-elements.xml", false, O::Ok, true, "",
         [](const crosspromo::CatalogueParse& p) {
             EXPECT_EQ(p.account, "") << "no AccountName reads as empty";
             // Listed counts the entries in the document and games those that were kept: 4 listed
             // and 3 kept leaves one skipped.
             EXPECT_EQ(p.listed, 4u);
             ASSERT_EQ(p.games.size(), 3u) << "the empty <Game/> is skipped";
             EXPECT_EQ(p.games[0].icon, "");
             EXPECT_EQ(p.games[0].rating, "");
             EXPECT_EQ(p.games[1].name, "");
             EXPECT_EQ(p.games[2].name, "Complete");
             EXPECT_FLOAT_EQ(crosspromo::RatingFill(p.games[0].rating), 0.f);
         }},
        {"/bad-ratings.xml", false, O::Ok, true, "",
         [](const crosspromo::CatalogueParse& p) {
             // The fill is the rating divided by 5 and held between 0 and 1: 4.5 gives 0.9, and 9
             // would give 1.8 but stops at 1. Text that is not wholly a number gives 0, so the
             // comma in "3,5" does not read as 3.
             const float want[] = {0.f, 0.f, 1.f, 0.f, 0.9f};  // "abc" "NaN" "9" "3,5" "4.5"
             ASSERT_EQ(p.games.size(), 5u);
             for (size_t i = 0; i < 5; ++i)
                 EXPECT_FLOAT_EQ(crosspromo::RatingFill(p.games[i].rating), want[i]) << p.games[i].rating;
         }},
        {"/thousand.xml", false, O::Ok, true, "",
         [](const crosspromo::CatalogueParse& p) {
             EXPECT_EQ(p.listed, 1000u);
             EXPECT_EQ(p.games.size(), crosspromo::kMaxGames);
             EXPECT_EQ(p.warning, "lists 1000 games, showing the first 50");
         }},
    };
    // All at once, as the game would (the client runs four at a time).
    std::vector<net::WebClient::Id> ids;
    // The ids are collected in table order, which lets the second loop pair each answer with its
    // row whatever order they finish in.
    for (const Case& c : cases) {
        net::Request r;
        r.url = server.Url(c.path);
        r.kind = c.image ? net::BodyKind::Image : net::BodyKind::Document;
        // Images have the larger limit, 2097152 bytes against 262144, as the two sizes in the
        // expected errors show.
        r.maxBytes = c.image ? crosspromo::kMaxImageBytes : crosspromo::kMaxDocumentBytes;
        r.decodeImage = c.image;
        // A cached copy could answer in place of the server and hide the outcome under test.
        r.useCache = false;
        ids.push_back(client.Get(r));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A fresh deadline for each row, well above the client's own limit of four seconds, so
        // that a stuck request fails the test instead of hanging it.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!client.Done(ids[i]) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // If the wait ran out there may be no response to take; an empty one then lets the checks
        // report the row.
        net::Response r = client.Take(ids[i]).value_or(net::Response{});
        SCOPED_TRACE(c.path);
        EXPECT_EQ(r.outcome, c.fetch) << net::OutcomeName(r.outcome) << ": " << r.error;
        std::string error = r.error;
        if (r.ok() && !c.image) {
            crosspromo::CatalogueParse p = crosspromo::ParseCatalogue(r.body);
            EXPECT_EQ(p.ok, c.documentOk) << p.error;
            // After a good transfer the reader's error is the one that counts. The document type
            // row passes the fetch and finds its message here.
            error = p.error;
            if (p.ok && c.check) c.check(p);
        }
        if (r.ok() && c.image) {
            EXPECT_EQ(r.image.width, 128);
            // Four bytes for a pixel: 128 x 128 x 4 = 65536.
            EXPECT_EQ(r.image.rgba.size(), 128u * 128u * 4u);
        }
        if (!r.ok()) {
            EXPECT_NE(r.error.find(server.Url(c.path)), std::string::npos) << "the error names the address: " << r.error;
            // A body cut off at the size limit or by the timeout must not reach a caller as if it
            // were complete.
            EXPECT_TRUE(r.body.empty() && r.image.rgba.empty()) << "a failure carries no data";
        }
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    net::AllowLoopbackHttpForTests(false);
}
