/*
 * Builds PNG images and catalogue XML in memory and registers them as replies on a LoopbackServer.
 * Ordinary pictures go through stb_image_write, while small byte helpers lay out by hand a PNG
 * whose header promises more than the file carries. GoodGames supplies records, CatalogueXml turns
 * them into text, and InstallCatalogueFixtures combines these with hand-written replies for the
 * odd cases. The server must exist first, because its port is written into addresses inside the
 * documents.
 */
#include "tests/net/catalogue_fixtures.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testnet {

namespace {

// Output callback for stb_image_write. The ctx pointer must be a std::string; bytes go on its end,
// so output arriving in several calls stays in order.
void Append(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

// Bitwise CRC-32 as PNG chunks need it. Subtracting the low bit from zero gives a mask of all ones
// or all zeros, so the polynomial is applied just when that bit is set.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Most significant byte first, the order PNG uses: 60000 becomes 00 00 EA 60.
void Be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (i * 8)) & 0xff));
}

// The length field counts the data alone, whereas the checksum covers the four type bytes too,
// hence the joined string.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, uint32_t(data.size()));
    std::string td = std::string(type, 4) + data;
    out += td;
    Be32(out, Crc32(reinterpret_cast<const uint8_t*>(td.data()), td.size()));
}

// Quotes pass through unchanged, so the result suits element text but not attribute values.
std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else o += c;
    }
    return o;
}

struct Rgb { float r, g, b; };
const Rgb kSchemes[] = {{0.85f, 0.32f, 0.18f}, {0.2f, 0.55f, 0.85f}, {0.3f, 0.7f, 0.35f},
                        {0.75f, 0.6f, 0.15f}, {0.6f, 0.3f, 0.75f}, {0.2f, 0.65f, 0.65f}};

}  // namespace

std::string MakePng(int w, int h, int seed) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    // The modulo wraps larger seeds round the table: with six schemes, seed 7 gives the same
    // colours as seed 1.
    Rgb c = kSchemes[size_t(seed) % (sizeof kSchemes / sizeof kSchemes[0])];
    bool wide = w > h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = float(x) / float(w), v = float(y) / float(h);
            float k;
            if (wide) {
                // A sky over hills: the screenshot of a game we do not have.
                float hill = 0.62f + 0.08f * std::sin(u * 9.f + float(seed)) + 0.04f * std::sin(u * 23.f);
                // v grows downwards, so the sky fades from 1.0 at the top edge towards the hill
                // line, and the ground starts darker, at 0.35 * 0.8 = 0.28.
                k = v < hill ? 0.55f + 0.45f * (1.f - v) : 0.35f - 0.2f * (v - hill);
                if (v >= hill) k *= 0.8f;
            } else {
                // A framed emblem: a ring and a diamond on a gradient.
                float dx = u - 0.5f, dy = v - 0.5f, d = std::sqrt(dx * dx + dy * dy);
                k = 0.45f + 0.4f * (1.f - v);
                if (d > 0.28f && d < 0.36f) k = 1.1f;
                if (std::fabs(dx) + std::fabs(dy) < 0.16f) k = 1.25f;
                // Tested last so the frame overrides the shapes beneath it. At 128 x 128 it is 8
                // pixels wide; a side under 16 pixels gets no frame because the division yields 0.
                if (x < w / 16 || y < h / 16 || x >= w - w / 16 || y >= h - h / 16) k = 0.25f;
            }
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The factor k can exceed 1, as in the ring and diamond, so clamping must come before
            // the cast: 0.85 * 1.25 would otherwise overflow the byte.
            p[0] = uint8_t(std::clamp(c.r * k, 0.f, 1.f) * 255);
            p[1] = uint8_t(std::clamp(c.g * k, 0.f, 1.f) * 255);
            p[2] = uint8_t(std::clamp(c.b * k, 0.f, 1.f) * 255);
            p[3] = 255;
        }
    std::string out;
    stbi_write_png_to_func(Append, &out, w, h, 4, px.data(), w * 4);
    return out;
}

std::string PngDeclaring(unsigned w, unsigned h) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    // The explicit length keeps the embedded zero bytes; without it the string would end after the
    // second byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    Chunk(out, "IEND", "");
    return out;
}

// Text is escaped but element names are not, so the names passed to el must be plain literals. An
// empty account likewise drops its element.
std::string CatalogueXml(const std::string& account, const std::vector<FixtureGame>& games) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MoreGames><Android>";
    if (!account.empty()) x += "<AccountName>" + Escape(account) + "</AccountName>";
    auto el = [&](const char* n, const std::string& v) {
        if (!v.empty()) x += std::string("<") + n + ">" + Escape(v) + "</" + n + ">";
    };
    for (const FixtureGame& g : games) {
        x += "<Game>";
        el("GameName", g.name);
        el("GameIcon", g.icon);
        el("GameScreenshot", g.screenshot);
        el("PlayStoreLink", g.link);
        el("GameRatting", g.rating);
        x += "</Game>";
    }
    return x + "</Android></MoreGames>\n";
}

std::vector<FixtureGame> GoodGames(const LoopbackServer& s) {
    const char* names[] = {"Desert Convoy", "Harbour Siege", "Night Raid: Mountain Pass", "Sky Drop Rescue"};
    const char* ratings[] = {"4.5", "3", "4.2", "3.8"};
    std::vector<FixtureGame> g;
    for (int i = 0; i < 4; ++i)
        g.push_back({names[i], s.Url("/icon/" + std::to_string(i) + ".png"),
                     s.Url("/shot/" + std::to_string(i) + ".png"),
                     "https://store.example.invalid/app/" + std::to_string(i), ratings[i]});
    return g;
}

void InstallCatalogueFixtures(LoopbackServer& s) {
    auto games = GoodGames(s);
    s.Serve("/catalogue.xml", Reply{200, "application/xml", CatalogueXml(kFixtureAccount, games)});
    for (int i = 0; i < 4; ++i) {
        s.Serve("/icon/" + std::to_string(i) + ".png", Reply{200, "image/png", MakePng(128, 128, i)});
        s.Serve("/shot/" + std::to_string(i) + ".png", Reply{200, "image/png", MakePng(480, 270, i)});
    }
    // Edits a copy, since the untouched list is used again below for the slow and ETag documents.
    auto bad0 = games;
    bad0[0].icon = s.Url("/missing.png");
    // No route is registered for the missing icon, so the server's own 404 reply answers it.
    s.Serve("/catalogue-icon0-bad.xml", Reply{200, "text/xml; charset=utf-8", CatalogueXml(kFixtureAccount, bad0)});

    s.Serve("/portal.xml", Reply{200, "text/html; charset=utf-8",
                                 "<!DOCTYPE html><html><body><form>Sign in to the Wi-Fi</form></body></html>"});
    std::string big(300 * 1024, 'x');
    // The body is 300 * 1024 filler bytes plus 23 bytes of tags, 307223 in all, and is the same in
    // both framings.
    Reply chunked{200, "application/xml", "<MoreGames>" + big + "</MoreGames>"};
    chunked.chunked = true;
    s.Serve("/big-chunked.xml", chunked);
    s.Serve("/big-length.xml", Reply{200, "application/xml", "<MoreGames>" + big + "</MoreGames>"});
    s.Serve("/big.png", Reply{200, "image/png", std::string(3u << 20, '\x89')});
    Reply slow{200, "application/xml", CatalogueXml(kFixtureAccount, games)};
    // Pauses fall between 4-byte pieces, so a 1000-byte document would take about 75 seconds in
    // full.
    slow.trickleMs = 300;
    s.Serve("/slow.xml", slow);
    s.Serve("/redirect-http.xml",
            Reply{302, "text/plain", "", {{"Location", "http://localhost:" + std::to_string(s.port()) + "/catalogue.xml"}}});
    s.Serve("/loop.xml", Reply{302, "text/plain", "", {{"Location", "/loop.xml"}}});
    // Entity b expands to ten copies of a, 100 characters in all, while xxe refers to a local
    // file. Both are used inside AccountName, so a reader that expands entities would show it
    // there.
    s.Serve("/dtd.xml", Reply{200, "application/xml",
                              "<?xml version=\"1.0\"?>\n<!DOCTYPE MoreGames [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n]>\n"
                              "<MoreGames><Android><AccountName>&b;&xxe;</AccountName></Android></MoreGames>"});
    // Decoded as RGBA this would need 60000 * 60000 * 4 bytes, about 14.4 GB, from a file of well
    // under 100 bytes.
    s.Serve("/huge.png", Reply{200, "image/png", PngDeclaring(60000, 60000)});
    std::string full = MakePng(128, 128, 1);
    s.Serve("/truncated.png", Reply{200, "image/png", full.substr(0, full.size() / 2)});
    // Four games in turn: name and link without an icon, an icon alone, an empty element, and a
    // complete one.
    s.Serve("/missing-elements.xml",
            Reply{200, "application/xml",
                  "<MoreGames><Android>"
                  "<Game><GameName>No Icon Element</GameName><PlayStoreLink>https://store.example.invalid/a</PlayStoreLink></Game>"
                  "<Game><GameIcon>" + s.Url("/icon/1.png") + "</GameIcon></Game>"
                  "<Game/>"
                  "<Game><GameName>Complete</GameName><GameIcon>" + s.Url("/icon/2.png") +
                  "</GameIcon><GameScreenshot>" + s.Url("/shot/2.png") +
                  "</GameScreenshot><PlayStoreLink>https://store.example.invalid/c</PlayStoreLink><GameRatting>4</GameRatting></Game>"
                  "</Android></MoreGames>"});
    std::vector<FixtureGame> rated;
    for (const char* r : {"abc", "NaN", "9", "3,5", "4.5"})
        rated.push_back({std::string("Rated ") + r, s.Url("/icon/0.png"), s.Url("/shot/0.png"),
                         "https://store.example.invalid/r", r});
    s.Serve("/bad-ratings.xml", Reply{200, "application/xml", CatalogueXml(kFixtureAccount, rated)});
    std::vector<FixtureGame> many;
    // Icons cycle through the four served images, and the empty screenshot and link leave those
    // elements out.
    for (int i = 0; i < 1000; ++i)
        many.push_back({"G" + std::to_string(i), s.Url("/icon/" + std::to_string(i % 4) + ".png"), "", "", "4"});
    s.Serve("/thousand.xml", Reply{200, "application/xml", CatalogueXml(kFixtureAccount, many)});

    std::string etagBody = CatalogueXml(kFixtureAccount, games);
    // The body is captured by value because the handler outlives this function.
    s.Route("/etag.xml", [etagBody](const SeenRequest& r) {
        const char* tag = "\"v1\"";
        const char* date = "Tue, 01 Dec 2026 10:00:00 GMT";
        auto inm = r.headers.find("if-none-match");
        auto ims = r.headers.find("if-modified-since");
        // Either validator is enough, but the comparison is exact text: a weak tag or a list of
        // tags does not match and gets the full 200 reply. The lookups use lower-case names
        // because the server stores them that way.
        if ((inm != r.headers.end() && inm->second == tag) || (ims != r.headers.end() && ims->second == date))
            return Reply{304, "", "", {{"ETag", tag}}};
        return Reply{200, "application/xml", etagBody, {{"ETag", tag}, {"Last-Modified", date}}};
    });
}

}  // namespace testnet
