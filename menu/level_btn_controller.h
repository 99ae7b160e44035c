#pragma once
// A level button of the main menu and the mission list.
//
// With cleared = "LevelsCleared": a level above cleared + 1 is locked (not interactable, lock
// shown); cleared + 1 is the next level (selected when nothing else is); levels up to cleared
// show the completed marker. Every unlocked button is interactable again on each refresh.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class LevelBtnController : public eng::Component {
public:
    int32_t levelNumber = 1;  // 1-based
    eng::Ref<eng::GameObject> selectedCircle, lockImage, completed;
    eng::Ref<ui::Button> button;  // this object's Button when unset

    // Shows the state for `cleared` levels; `selected` is the selected level number.
    void Refresh(int cleared, int selected);
    bool IsLocked(int cleared) const { return levelNumber > cleared + 1; }
    ui::Button* Button() const;

    void OnEnable() override;
    void OnClick();

    BOOST_DESCRIBE_CLASS(LevelBtnController, (eng::Component), (levelNumber, selectedCircle, lockImage, completed, button, OnClick),
                         (), ())

private:
    bool wired_ = false;
};

// The mission list of the mission screen: one entry per mission of the selected level; pressing
// one selects it (stored in the profile's selectedMission).
struct MissionEntry {
    std::string name;
    eng::Ref<eng::GameObject> _object;
    eng::Ref<eng::GameObject> lockImage;
    eng::Ref<ui::Image> progressBar;
    eng::Ref<ui::Text> percentageText;
    BOOST_DESCRIBE_CLASS(MissionEntry, (), (name, _object, lockImage, progressBar, percentageText), (), ())
};

class MissionSelection : public eng::Component {
public:
    std::vector<MissionEntry> missions;
    eng::Ref<ui::Text> selectedText;  // "Mission N" of the selection
    eng::Color selectedColor{0.75f, 0.6f, 0.2f, 1.f}, normalColor{0.16f, 0.21f, 0.18f, 1.f};
    // Selects mission `number` (1-based); out of range is logged and ignored.
    void Select(int number);
    void SelectFirst() { Select(1); }
    void SelectSecond() { Select(2); }
    void OnEnable() override;
    BOOST_DESCRIBE_CLASS(MissionSelection, (eng::Component), (missions, selectedText, selectedColor, normalColor, SelectFirst, SelectSecond), (), ())

private:
    void Show(int number);
};
