#pragma once
// The more-games catalogue: downloads the list of our other games once per run, then each
// game's icon and screenshot, off the main thread (platform/net), polling once per frame.
//
// One instance lives for the whole run: the first one created registers as Instance and
// survives scene loads; later ones (the menu scene makes one each time it loads) remove
// themselves, and if the first one's load had failed it tries again then.
// Everything read comes from a server we do not control: see crosspromo/catalogue.h for the
// document's rules and platform/net/web_client.h for the transfer's.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/sprite.h"

// A downloaded, decoded image in render's TextureStore; id 0 means "not (yet) there".
struct MoreGameTexture {
    uint32_t id = 0;
    int width = 0, height = 0;
    explicit operator bool() const { return id != 0; }
};

// What the featured panel shows (MoreGames_Loading.Data).
struct MoreGamesLoadingData {
    std::string account, title, downnloadLink;
    ui::Sprite* icon = nullptr;
    ui::Sprite* splash = nullptr;  // nullptr when the screenshot did not arrive
    float rateValue = 1.f;         // star bar fill, 0..1
};

class MoreGameData : public eng::Component {
public:
    enum class State { Idle, Loading, Ready, Failed };

    std::string URL;  // the catalogue address (https; set on the scene object from content/)

    std::vector<std::string> GameIcon, GameScreenshot, PlayStoreLink, GameName, RattingNum;
    std::vector<std::string> GameScreenshotSelected, PlayStoreLinkSelected;  // created empty
    std::vector<MoreGameTexture> MoreGameImages, Icons, ScreenShots_Saved;
    std::string AccountTitle;
    int ElementLength = 0;
    int count = 0;
    int gameIndex = 0;
    int gameRandomCount = 0;

    static MoreGameData* Instance() { return instance_.get(); }
    // An address used instead of URL by every instance from now on ("" = URL); still subject to
    // the fetch policy (https, or loopback http under the test switch).
    static void SetAddressOverride(std::string url) { addressOverride_ = std::move(url); }

    // The featured game's icon has arrived.
    bool IsReady() const;
    // Picks the featured game at random among the games whose icon arrived, re-picking (at most
    // 30 more times) while the title shares more than 10 same-position characters with this
    // application's product name, so the game does not promote itself.
    void SetGameIndex();
    MoreGamesLoadingData LoadingData() const;

    State state() const { return state_; }
    // Every transfer has finished (or the document failed): nothing more will arrive.
    bool Settled() const { return state_ == State::Failed || (state_ == State::Ready && pendingImages_ == 0); }
    bool AnyIconReady() const;
    bool HasIcon(int i) const { return i >= 0 && size_t(i) < Icons.size() && bool(Icons[size_t(i)]); }
    bool HasScreenshot(int i) const { return i >= 0 && size_t(i) < ScreenShots_Saved.size() && bool(ScreenShots_Saved[size_t(i)]); }
    // 0..1: the document counts for a fifth, the images for the rest.
    float progress() const;
    // The sprite of a downloaded texture (made once, kept for the run); nullptr for none.
    static ui::Sprite* SpriteOf(const MoreGameTexture& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(MoreGameData, (eng::Component),
                         (URL, AccountTitle, ElementLength, gameIndex, gameRandomCount, SetGameIndex), (), ())

private:
    eng::Routine Load();
    void StartLoad();
    static inline eng::Ref<MoreGameData> instance_;
    static inline std::string addressOverride_;
    State state_ = State::Idle;
    int pendingImages_ = 0;
    int imagesTotal_ = 0;
    size_t decodedBytes_ = 0;
    eng::RoutineHandle loading_;
    std::vector<uint64_t> requests_;  // in flight, cancelled if this object goes
};
