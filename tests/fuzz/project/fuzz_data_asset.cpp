// Data assets: every kind of field the readers know (numbers of each width, enums, strings,
// vectors, nested records, lists of records), read from the input as content/assets/<type>.json.
// The game's own asset types live in game modules; the seeds' "type" is replaced by this one
// on a second pass so their fields still reach the readers.
#include <cstdint>

#include "fuzz_common.h"
#include "platform/engine/assets.h"
#include "platform/engine/json_file.h"
#include "platform/engine/reflect.h"

namespace fz {
enum class Mode : int8_t { Off = 0, Low = 3, High = 100 };
BOOST_DESCRIBE_ENUM(Mode, Off, Low, High)
struct Item {
    std::string Title;
    int max = 0;
    unsigned current = 0;
    bool isCompleted = false;
    Mode mode = Mode::Off;
    std::vector<float> values;
};
BOOST_DESCRIBE_STRUCT(Item, (), (Title, max, current, isCompleted, mode, values))
class Data : public eng::Asset {
public:
    int coins = 0;
    int16_t small = 0;
    uint8_t tiny = 0;
    int64_t big = 0;
    float volume = 1;
    double precise = 0;
    std::string name;
    Mode mode = Mode::Off;
    eng::Vec3 where;
    eng::Quat turn;
    eng::Color tint;
    Item main;
    std::vector<Item> items;
    std::vector<std::vector<int>> grid;
    BOOST_DESCRIBE_CLASS(Data, (eng::Asset), (coins, small, tiny, big, volume, precise, name, mode, where, turn, tint,
                                              main, items, grid), (), ())
};
}  // namespace fz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Registry::RegisterDataAsset<fz::Data>("FuzzData");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::WriteInput("assets/Fuzz.json", data, size);
    try {
        eng::Registry::LoadDataAsset("Fuzz", path);
    } catch (const eng::ContentError&) {
    }
    nlohmann::json j;
    std::string why;
    if (eng::ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), j, why) && j.is_object()) {
        j["type"] = "FuzzData";
        std::string text = j.dump();
        path = fuzz::WriteInput("assets/Fuzz.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        try {
            eng::Registry::LoadDataAsset("Fuzz", path);
        } catch (const eng::ContentError&) {
        }
    }
    return 0;
}
