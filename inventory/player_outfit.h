#pragma once
// The clothing, bare-skin and drink parts of the player's model, made by code from boxes and
// cylinders on the humanoid's bones at start, and handed to the player's item actions (which
// switch them as clothing is used). Every part starts hidden; the figure's own helmet is the
// Helmet part.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/object.h"

namespace Corventa::Player {

// Keeps other objects shown exactly while this one is (one item spread over several bones).
class PartGroup : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> others;
    void OnEnable() override { Show(true); }
    void OnDisable() override { Show(false); }
    BOOST_DESCRIBE_CLASS(PartGroup, (), (others), (), ())

private:
    void Show(bool on);
};

class PlayerOutfit : public eng::Component {
public:
    bool built = false;
    void Start() override { Build(); }
    // Makes the parts once and gives them to the PlayerInventoryAction above (when it has none).
    void Build();

    BOOST_DESCRIBE_CLASS(PlayerOutfit, (), (built), (), ())
};

}  // namespace Corventa::Player
