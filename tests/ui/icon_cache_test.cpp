// The icon atlas's cache in the data folder: used when it matches this build's drawing, drawn
// again and replaced when it is missing, cut short, or written by another version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/settings.h"
#include "platform/ui/sprite.h"

namespace fs = std::filesystem;

namespace {

// Points the engine's data folder at a scratch directory for the length of a test, so the cache
// file is written there and not in the folder that was set before.
struct IconCache : ::testing::Test {
    // Read while the fixture is constructed, before SetUp changes the setting; TearDown needs this
    // earlier value.
    std::string saved = eng::StoredSettings::DataDir();
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("corventa_icon_cache_test-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        eng::StoredSettings::SetDataDir(dir.string());
    }
    void TearDown() override {
        eng::StoredSettings::SetDataDir(saved);
        fs::remove_all(dir);
    }
};

TEST_F(IconCache, DrawnOnceThenReadBackUnlessTheFileIsWrong) {
    const std::string path = ui::sprites::AtlasCachePath();
    ASSERT_EQ(path, (dir / "cache" / "ui-icons.bin").string());
    render::TextureData drawn, read;
    // Starts as true so that the first EXPECT_FALSE can pass only if the load itself cleared the
    // flag.
    bool cached = true;
    ui::sprites::LoadOrDrawAtlas(drawn, &cached);
    EXPECT_FALSE(cached) << "nothing to read the first time";
    ASSERT_TRUE(fs::exists(path));
    ui::sprites::LoadOrDrawAtlas(read, &cached);
    EXPECT_TRUE(cached);
    EXPECT_EQ(read.width, drawn.width);
    EXPECT_EQ(read.height, drawn.height);
    EXPECT_TRUE(read.rgba == drawn.rgba) << "the cached pixels are the drawn ones";

    struct Damage {
        const char* what;
        void (*apply)(const std::string&);
    } damages[] = {
        {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"another version's key",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Opening with both in and out keeps the existing bytes, so one byte changes and the
             // file length stays the same.
             f.seekp(13);  // inside the key ("v1 cell ..."), after the magic and its length
             f.put('9');
         }},
        {"not a cache at all", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "hello"; }},
        {"longer than its pixels", [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "x"; }},
    };
    // The second load in each round finds a good file again, so the next kind of damage starts
    // from a whole cache.
    for (const Damage& d : damages) {
        d.apply(path);
        render::TextureData again;
        ui::sprites::LoadOrDrawAtlas(again, &cached);
        EXPECT_FALSE(cached) << d.what;
        EXPECT_TRUE(again.rgba == drawn.rgba) << d.what << ": drawn again";
        ui::sprites::LoadOrDrawAtlas(again, &cached);
        EXPECT_TRUE(cached) << d.what << ": the file was replaced";
    }
}

}  // namespace
