// The readers of downloaded bytes: which addresses may be fetched, the XML reader's refusals and
// the bounded image decoder.
#include <gtest/gtest.h>

#include "platform/engine/url.h"
#include "platform/image/image_decode.h"
#include "platform/net/url_policy.h"
#include "platform/net/xml_reader.h"
#include "tests/net/catalogue_fixtures.h"

// Table-driven checks of three gatekeepers for downloaded bytes: the address rule, the XML reader
// and the image decoder. Each test runs a list of inputs through one function and compares the
// verdict, and for the two parsers also a telling part of the error text. The address rule depends
// on process-wide switches, so that test sets them before asking and puts them back to off; the
// parser tests share no state.
TEST(UrlPolicy, HttpsOnlyAndLoopbackHttpOnlyUnderTheTestSwitch) {
    struct Case { const char* url; bool normal; bool testSwitch; };
    const Case cases[] = {
        {"https://games.example.com/more.xml", true, true},
        {"HTTPS://games.example.com:8443/a?b=c", true, true},
        {"http://games.example.com/more.xml", false, false},
        {"http://127.0.0.1:8080/more.xml", false, true},
        {"http://127.0.0.1/more.xml", false, true},
        {"http://127.0.0.10:8080/more.xml", false, false},
        {"http://127.0.0.1.evil.example/more.xml", false, false},
        {"http://localhost:8080/more.xml", false, false},
        {"http://[::1]:8080/more.xml", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"market://details?id=x", false, false},
        {"https://user:pw@games.example.com/", false, false},
        {"https://games.example.com/a b", false, false},
        {"https://games.example.com/a\nb", false, false},
        {"https://games.example.com/\"quote", false, false},
        {"https://", false, false},
        {"https://:443/", false, false},
        {"https://games.example.com:0/", false, false},
        {"https://games.example.com:99999/", false, false},
        {"https://-bad.example.com/", false, false},
    };
    net::AllowInternet(true);  // only the rule is asked here; nothing is fetched
    for (const Case& c : cases) {
        // Set again for each row, because the previous row left the switch on.
        net::AllowLoopbackHttpForTests(false);
        EXPECT_EQ(net::IsFetchAllowed(c.url), c.normal) << c.url;
        net::AllowLoopbackHttpForTests(true);
        EXPECT_EQ(net::IsFetchAllowed(c.url), c.testSwitch) << c.url << " (test switch)";
    }
    net::AllowLoopbackHttpForTests(false);
    // With the internet off even the address accepted in the first row is refused. This also keeps
    // the permission from leaking into later tests of the same program.
    net::AllowInternet(false);
    EXPECT_FALSE(net::IsFetchAllowed("https://games.example.com/more.xml")) << "tests never go online";
    // The prefix is 26 characters, so the address is 26 over the limit. The syntax check is called
    // directly below, since IsFetchAllowed would now refuse it for being offline anyway.
    std::string longUrl = "https://games.example.com/" + std::string(eng::kMaxUrlLength, 'a');
    EXPECT_FALSE(eng::IsWellFormedHttpsUrl(longUrl));
}

TEST(XmlReader, RefusesDeclarationsAndUnknownEntitiesAndKeepsOrdinaryText) {
    struct Case { const char* doc; bool ok; const char* errorPart; const char* account; };
    // A DOCTYPE inside a comment is accepted while a lower-case one is refused, so neither a plain
    // text search nor a case-sensitive match would pass. The html row parses: the reader judges
    // syntax, not whether the root is the expected one.
    const Case cases[] = {
        {"<MoreGames><Android><AccountName>A &amp; B &#65;</AccountName></Android></MoreGames>", true, "", "A & B A"},
        {"<MoreGames><Android><AccountName><![CDATA[x & <y>]]></AccountName></Android></MoreGames>", true, "", "x & <y>"},
        {"<!-- <!DOCTYPE x> --><MoreGames><Android><AccountName>c</AccountName></Android></MoreGames>", true, "", "c"},
        {"<?xml version=\"1.0\"?><!DOCTYPE MoreGames [<!ENTITY a \"b\">]><MoreGames/>", false, "document type", ""},
        {"<!doctype MoreGames SYSTEM \"http://evil/x.dtd\"><MoreGames/>", false, "document type", ""},
        {"<MoreGames><Android><AccountName>&xxe;</AccountName></Android></MoreGames>", false, "unknown entity &xxe;", ""},
        {"<MoreGames>a & b</MoreGames>", false, "bare '&'", ""},
        {"<MoreGames><Android>", false, "bad XML", ""},
        {"", false, "empty document", ""},
        {"just text", false, "", ""},
        {"<html><body>Sign in</body></html>", true, "", ""},
    };
    for (const Case& c : cases) {
        net::XmlDocument d = net::XmlDocument::Parse(c.doc);
        EXPECT_EQ(d.ok(), c.ok) << c.doc << " -> " << d.error();
        EXPECT_NE(d.error().find(c.errorPart), std::string::npos) << c.doc << " -> " << d.error();
        // Asked of refused documents too: a lookup in one must give empty text.
        EXPECT_EQ(d.Path("MoreGames/Android/AccountName").Text(), c.account) << c.doc;
    }
    // 307 well-formed bytes against a limit of 100, so only the size can be the reason for
    // refusal.
    EXPECT_FALSE(net::XmlDocument::Parse("<a>" + std::string(300, 'x') + "</a>", 100).ok());
    // Lookups down a missing path are empty, never a crash.
    net::XmlDocument d = net::XmlDocument::Parse("<MoreGames/>");
    EXPECT_TRUE(d.ok());
    EXPECT_FALSE(d.Path("MoreGames/Android/Game"));
    EXPECT_EQ(d.Path("MoreGames/Android").Child("Game").Child("GameName").Text(), "");
    EXPECT_TRUE(d.Path("MoreGames/Android").Children("Game").empty());
    // The first part of a path names the root element itself, so another root name finds nothing.
    EXPECT_FALSE(d.Path("Other"));
}

TEST(ImageDecode, ChecksTheDeclaredSizeFirstAndRefusesTruncatedData) {
    std::string good = testnet::MakePng(64, 32, 2);
    // One pixel over in width only; a height of 4 fits, so the width check alone must refuse it.
    std::string big = testnet::MakePng(2049, 4, 1);
    struct Case { std::string name, bytes; bool ok; const char* errorPart; };
    // At four bytes per pixel 60000x60000 would need 14.4 GB, hence the refusal from the header.
    // The file missing its last byte has lost only the end of the closing chunk, no pixels, and
    // still counts as truncated. The JPEG row passes its length of 11 because the literal holds
    // zero bytes and would otherwise end after four.
    const Case cases[] = {
        {"64x32 png", good, true, ""},
        {"declares 60000x60000", testnet::PngDeclaring(60000, 60000), false, "declares 60000x60000"},
        {"one pixel over the width", big, false, "over the limit of 2048x2048"},
        {"truncated png", good.substr(0, good.size() / 2), false, "truncated"},
        {"missing the last byte", good.substr(0, good.size() - 1), false, "truncated"},
        {"html page", "<html><body>portal</body></html>", false, "not a readable image"},
        {"empty", "", false, "empty"},
        {"jpeg header only", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), false, ""},
        // A short binary PNM made the packaged stb read past the buffer: no decoder but PNG's
        // and JPEG's ever sees the bytes.
        {"short pnm", std::string("P5\n505 88\n255\n") + std::string(40, '\x7f'), false, "neither PNG nor JPEG"},
        {"a png signature cut after three bytes", std::string("\x89PN", 3), false, "neither PNG nor JPEG"},
        {"bmp", std::string("BM") + std::string(60, '\0'), false, "neither PNG nor JPEG"},
    };
    for (const Case& c : cases) {
        image::DecodedImage img = image::DecodeImage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(img.ok, c.ok) << c.name << ": " << img.error;
        EXPECT_NE(img.error.find(c.errorPart), std::string::npos) << c.name << ": " << img.error;
        if (c.ok) {
            // The size is fixed here because a single row is accepted; another good row would need
            // its own expected width and height.
            EXPECT_EQ(img.width, 64);
            EXPECT_EQ(img.height, 32);
            EXPECT_EQ(img.rgba.size(), 64u * 32u * 4u);
        } else {
            // A failed decode must not hand over partly filled pixels.
            EXPECT_TRUE(img.rgba.empty()) << c.name;
        }
    }
    // The same PNG passed under the default limits, so the lowered input size is what refuses it.
    image::DecodeLimits small;
    small.maxInputBytes = 100;
    EXPECT_NE(image::DecodeImage(good.data(), good.size(), small).error.find("over the limit"), std::string::npos);
}
