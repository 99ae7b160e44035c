#pragma once
// Thumbnail buttons showing the catalogue's screenshots; each opens its game's store page.
// The holder they read is the catalogue (MoreGameData) through CatalogueHolder, and thumbnails
// fill in as screenshots arrive rather than only those there at start.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "crosspromo/more_game_data.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

// What thumbnail buttons need from a catalogue: store links, screenshot addresses and, by
// index, the downloaded screenshot (an empty texture when none).
class CatalogueHolder {
public:
    virtual ~CatalogueHolder() = default;
    virtual std::vector<std::string> StoreLinks() const = 0;
    virtual std::vector<std::string> ScreenshotUrls() const = 0;
    virtual MoreGameTexture Screenshot(int index) const = 0;
    virtual bool Finished() const = 0;  // nothing more will arrive
};

// The catalogue as a holder.
class MoreGameDataHolder : public CatalogueHolder {
public:
    std::vector<std::string> StoreLinks() const override;
    std::vector<std::string> ScreenshotUrls() const override;
    MoreGameTexture Screenshot(int index) const override;
    bool Finished() const override;
};

class GetData : public eng::Component {
public:
    std::vector<eng::Ref<ui::Button>> LevelThumbnails;
    std::vector<std::string> playStoreLinks;
    CatalogueHolder* readData = nullptr;  // found on start (the catalogue) unless set before

    // Opens the link of every thumbnail that is the same button as thumbnail `index`.
    void OnBtnClick(int index);
    void Start() override;

    BOOST_DESCRIBE_CLASS(GetData, (eng::Component), (LevelThumbnails), (), ())

private:
    eng::Routine Fill();
};
