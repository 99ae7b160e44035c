#pragma once
// The zombie story's menu panel, opened from the main menu: shows the story level to play next
// ("STORY LEVEL " + number, or "STORY COMPLETE" past the last), the side level, and the kit's two
// touchpad sensitivities; its buttons load the zombie scene by name.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Corventa::Zombie {

class ItemChange;

class MainManu : public eng::Component {
public:
    eng::Ref<ui::Text> ModMenuLevelText;
    eng::Ref<ui::Text> SideLevelText;
    int ZombieLevel = 0;
    int SideLevel = 0;
    eng::Ref<ui::Slider> touchpadSensitivitySlider;
    eng::Ref<ui::Slider> touchpadAimingSensitivitySlider;
    std::string zombieScene = "Zombie";
    int storyLevels = 12;   // levels in the story (for the "complete" text)

    // The label of the story button's level.
    static std::string StoryText(int storedLevel, int storyLevels);

    void Open();
    void Close();
    void MainStory();
    void MainStoryOneModel();
    void SideStory();
    void OnTouchpadSensitivityChanged();
    void OnTouchpadAimingSensitivityChanged();
    void Refresh();

    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(MainManu, (eng::Component),
                         (ModMenuLevelText, SideLevelText, ZombieLevel, SideLevel, touchpadSensitivitySlider,
                          touchpadAimingSensitivitySlider, zombieScene, storyLevels, Open, Close, MainStory,
                          MainStoryOneModel, SideStory, OnTouchpadSensitivityChanged,
                          OnTouchpadAimingSensitivityChanged),
                         (), ())

private:
    ItemChange* Choices();
    bool refreshing_ = false;
};

}  // namespace Corventa::Zombie
