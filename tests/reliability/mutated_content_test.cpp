// Seeded random mutations of the game's own content, each read by the reader the game uses for
// that kind of file: whatever the value becomes (another type, a huge, negative or fractional
// number, a long string, a deep list), the reader must refuse it with a message or take it, never
// crash or throw anything but its own error. A failure names the seed, file and mutation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/register_all.h"
#include "platform/animation/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The last check in the test uses this number too: 600 / 4 = 150, so at least 151 rounds must end
// in a refusal.
constexpr int kMutations = 600;

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Every value in the document, as JSON pointers.
void Pointers(const json& j, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    // A value goes in before its children, so the whole document sits at index 0, which the test
    // counts on when it picks a target. For {"a": [5]} the list is the root, /a and /a/0.
    out.push_back(at);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) Pointers(it.value(), at / it.key(), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) Pointers(j[i], at / std::to_string(i), out);
}

// One draw picks the value: 0 to 12 have their own case and 13 falls to the default. Changing the
// number of cases changes what the fixed seed produces.
json Replacement(std::mt19937_64& rng) {
    switch (rng() % 14) {
        case 0: return nullptr;
        case 1: return 5;
        case 2: return -1;
        case 3: return 1e10;
        // One below the smallest 32-bit integer, so a reader that narrows it without a range check
        // would overflow.
        case 4: return -2147483649.0;
        case 5: return 0.5;
        // Fits a double but not a float, whose largest value is about 3.4e38.
        case 6: return 1e39;
        case 7: return true;
        case 8: return std::string(5000, 'x');
        case 9: return "";
        case 10: return json::array({1, 2});
        case 11: return json::object({{"type", 5}});
        case 12: {
            // Each turn wraps the value in one more list, so the number 1 ends up inside 40 of
            // them.
            json deep = 1;
            for (int i = 0; i < 40; ++i) deep = json::array({deep});
            return deep;
        }
        default: return "Player/Camera";
    }
}

TEST(MutatedContent, EveryMutationIsRefusedOrTakenNeverACrash) {
    // The process id keeps test runs going on side by side out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("corventa_mutated_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");
    // The mutations are written to this copy, so the real content folder is never changed.
    fs::copy(CORVENTA_CONTENT_DIR, root / "content", fs::copy_options::recursive);
    eng::StoredSettings::SetDataDir((root / "data").string());
    eng::Content::SetDir((root / "content").string());
    app::RegisterAllTypes();
    eng::Log::SetCapture(true);

    std::vector<fs::path> files;
    for (const char* sub : {"scenes", "prefabs", "assets", "animators"})
        for (auto& e : fs::directory_iterator(root / "content" / sub)) files.push_back(e.path());
    // A directory is listed in no fixed order. Without the sort the same seed would pick other
    // files on another machine, and a reported failure could not be repeated.
    std::sort(files.begin(), files.end());

    const uint64_t seed = 15;
    std::mt19937_64 rng(seed);
    int refused = 0;
    for (int m = 0; m < kMutations; ++m) {
        // File, target and replacement all draw from one generator, so a round depends on those
        // before it. To repeat mutation 40, run the loop from 0 with the same seed.
        const fs::path& file = files[rng() % files.size()];
        const std::string original = Read(file);
        json doc;
        std::string why;
        ASSERT_TRUE(eng::ParseJsonText(original, doc, why)) << file << ": " << why;
        std::vector<json::json_pointer> at;
        Pointers(doc, json::json_pointer(), at);
        // Skips index 0, the whole document: with 5 pointers the pick is 1 to 4. The file must
        // hold at least one value below its root, or the modulus would be zero.
        const json::json_pointer target = at[1 + rng() % (at.size() - 1)];
        doc[target] = Replacement(rng);
        const std::string kind = file.parent_path().filename().string();
        SCOPED_TRACE("seed " + std::to_string(seed) + " mutation " + std::to_string(m) + ": " +
                     file.filename().string() + " " + target.to_string() + " = " + eng::ShortDump(doc[target]));
        {
            std::ofstream f(file, std::ios::binary | std::ios::trunc);
            f << doc.dump(1);
        }
        // Assets loaded in an earlier round must not answer for the file just written.
        eng::Assets::Clear();
        eng::Log::ClearCaptured();
        try {
            const std::string stem = file.stem().string();
            if (kind == "scenes") {
                auto built = eng::SceneLoader::BuildScene(file.string());
                for (eng::GameObject* r : built.roots) eng::SceneLoader::Discard(r);
            } else if (kind == "prefabs") {
                // A prefab can be refused in two places without a throw: when it is read and when
                // it is built. Both count as refused.
                if (auto* p = eng::Assets::Get<eng::Prefab>(stem)) {
                    if (eng::GameObject* go = eng::SceneLoader::BuildPrefab(*p, nullptr)) eng::SceneLoader::Discard(go);
                    else ++refused;
                } else {
                    ++refused;
                }
            } else if (kind == "assets") {
                // For assets and animators the result is ignored, so only a thrown ContentError
                // counts as a refusal.
                eng::Registry::LoadDataAsset(stem, file.string());
            } else {
                anim::AnimatorController::Load(stem);
            }
        } catch (const eng::ContentError& e) {
            ++refused;
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
            // The 5000-character replacement string alone would break this limit if the message
            // quoted it in full.
            EXPECT_LT(std::string(e.what()).size(), 2000u) << "a message that dumps the value";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a library exception escaped the reader: " << e.what();
        }
        // Puts the file back so that each round tests a single change. The unnamed stream closes
        // at the end of this statement, before the next round can read the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
    }
    RecordProperty("refused", std::to_string(refused));
    EXPECT_GT(refused, kMutations / 4) << "the mutations hardly ever broke a file";
    eng::Log::SetCapture(false);
    eng::StoredSettings::SetDataDir("");
    // The content folder is set back before the build list reloads, and the copy is deleted only
    // after that.
    eng::Content::SetDir(CORVENTA_CONTENT_DIR);
    eng::BuildList::Reload();
    fs::remove_all(root);
}

}  // namespace
