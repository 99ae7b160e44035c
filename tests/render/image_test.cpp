// The texture store and the screenshot blank check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/draw2d.h"
#include "platform/render/screenshot.h"
#include "platform/render/textures.h"

namespace fs = std::filesystem;
using render::TextureData;
using render::TextureStore;

namespace {

// Id 0 is a real entry, one opaque white pixel, so the ids handed out by Add start at 1.
TEST(TextureStore, WhiteAtZeroStablePointersAndSizedBuffers) {
    TextureData* white = TextureStore::Get(0);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->width, 1);
    EXPECT_EQ(white->rgba, (std::vector<uint8_t>{255, 255, 255, 255}));
    // Count is one past the last id, and Get answers it with null, not an entry.
    EXPECT_EQ(TextureStore::Get(TextureStore::Count()), nullptr);

    TextureData t;
    t.width = 2;
    t.height = 2;
    t.rgba.assign(16, 7);
    uint32_t id = TextureStore::Add(t);
    EXPECT_GE(id, 1u);
    TextureData* p = TextureStore::Get(id);
    for (int i = 0; i < 200; ++i) TextureStore::Add(t);  // growing must not move earlier entries
    EXPECT_EQ(TextureStore::Get(id), p);
    EXPECT_EQ(p->rgba[5], 7);

    // A buffer that does not match its size would be read past its end on upload.
    TextureData bad;
    bad.width = 4;
    bad.height = 4;
    bad.rgba.assign(3, 1);
    uint32_t badId = TextureStore::Add(bad);
    // 4 x 4 pixels at 4 bytes each need 64 bytes. Add still accepts the 3-byte buffer and gives it
    // an id, but brings the stored copy to the full size.
    EXPECT_EQ(TextureStore::Get(badId)->rgba.size(), 64u);
}

TEST(TextureStore, BuiltinTexturesByName) {
    uint32_t grass = render::FindTexture("grass");
    ASSERT_NE(grass, 0u);
    EXPECT_EQ(render::FindTexture("grass"), grass) << "made once";
    EXPECT_EQ(TextureStore::Get(grass)->width, 64);
    // Unknown and empty names give 0, which is also the id of the white pixel, so the result can
    // be passed to Get without a null coming back.
    EXPECT_EQ(render::FindTexture("no such texture"), 0u);
    EXPECT_EQ(render::FindTexture(""), 0u);
    const TextureData* dot = TextureStore::Get(render::FindTexture("particle"));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->rgba[3], 0) << "the corner of the soft dot is transparent";
    // Byte offset of the alpha at pixel (32, 32) in rows of 64: (32 * 64 + 32) * 4 + 3 = 8323.
    EXPECT_GT(dot->rgba[(32 * 64 + 32) * 4 + 3], 200) << "its centre is solid";
}

// Builds a tightly packed RGBA image, row by row. The callback is a plain function pointer, so
// only lambdas without captures can be passed.
std::vector<uint8_t> Image(int w, int h, uint32_t (*px)(int x, int y)) {
    std::vector<uint8_t> v(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = px(x, y);
            // The lowest byte goes first: 0xFF785030 is stored as 30 50 78 FF, which makes red the
            // low byte and alpha the high one.
            for (int k = 0; k < 4; ++k) v[size_t((y * w + x) * 4 + k)] = uint8_t(c >> (8 * k));
        }
    return v;
}

TEST(BlankCheck, JudgesImagesByColoursAndSpread) {
    struct Case { const char* what; uint32_t (*px)(int, int); bool blank; };
    // Neither measure is enough alone. Half black and half white has a huge spread but just two
    // colours, while the noise has eight colours whose low byte moves only from 0x80 to 0x87.
    const Case cases[] = {
        {"black frame (nothing drawn)", [](int, int) { return 0xFF000000u; }, true},
        {"clear colour only", [](int, int) { return 0xFF785030u; }, true},
        {"two colours", [](int x, int) { return x < 32 ? 0xFF000000u : 0xFFFFFFFFu; }, true},
        {"near-uniform noise", [](int x, int y) { return 0xFF808080u + uint32_t((x * 7 + y * 13) % 8); }, true},
        {"gradient", [](int x, int y) { return 0xFF000000u | uint32_t(x * 4) | uint32_t(y * 4) << 8; }, false},
        {"scene-like", [](int x, int y) {
             return y < 20 ? 0xFFE0B080u : (0xFF000000u | uint32_t((x * 37 + y * 11) % 200) << 8 | uint32_t(y * 3));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::ImageCheck r = render::CheckPixels(64, 64, Image(64, 64, c.px));
        EXPECT_TRUE(r.loaded);
        EXPECT_EQ(r.blank, c.blank) << r.problem << " colours " << r.distinctColors << " spread " << r.lumaStdDev;
        // A problem text must be present exactly when the image is judged blank.
        EXPECT_EQ(r.problem.empty(), !c.blank);
    }
    EXPECT_TRUE(render::CheckPixels(0, 0, {}).blank);
    EXPECT_TRUE(render::CheckPixels(4, 4, std::vector<uint8_t>(8)).blank) << "short buffer";
}

TEST(BlankCheck, PngFilesRoundTripAndBadFilesAreBlank) {
    fs::path dir = fs::temp_directory_path() / ("corventa_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Width and height differ so that swapping them would show. The largest blue is 47 * 5 = 235,
    // which still fits its byte.
    auto grad = Image(64, 48, [](int x, int y) { return 0xFF000000u | uint32_t(x * 4) | uint32_t(y * 5) << 16; });
    std::string good = (dir / "good.png").string();
    ASSERT_TRUE(render::WritePng(good, 64, 48, grad));
    render::ImageCheck r = render::CheckImage(good);
    EXPECT_TRUE(r.loaded);
    EXPECT_FALSE(r.blank) << r.problem;
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 48);

    std::string broken = (dir / "broken.png").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // CheckImage opens it.
    std::ofstream(broken) << "not a png";
    r = render::CheckImage(broken);
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(r.blank);
    EXPECT_NE(r.problem.find("broken.png"), std::string::npos) << r.problem;
    EXPECT_TRUE(render::CheckImage((dir / "missing.png").string()).blank);
    // The parent folders do not exist: WritePng has to report failure and not create them.
    EXPECT_FALSE(render::WritePng((dir / "no/such/dir.png").string(), 64, 48, grad));
    fs::remove_all(dir);
}

}  // namespace
