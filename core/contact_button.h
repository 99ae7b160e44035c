#pragma once
// A level object whose action button shows while the player stands in its trigger (bomb planting
// points and planted bombs on layer 29, key doors on layer 31). The player's contact sensor calls
// ShowButton(true) on entry and ShowButton(false) on exit.
namespace Corventa {

class IContactButton {
public:
    virtual ~IContactButton() = default;
    virtual void ShowButton(bool isActive) = 0;
};

}  // namespace Corventa
