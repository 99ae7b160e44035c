#pragma once
// The zombie levels' own HUD pieces (the kit's crosshair, health bar and radar) in the player's
// colour palette (core/colour_palette.h): at start and whenever the options are saved. The
// crosshair's usual colour is the reticle, its on-a-zombie colour the enemy colour; the health
// bar runs healthy, warning, low; radar dots are enemies, keys and exits objectives. Standard
// puts back the colours as authored (taken the first time each piece is seen).
#include <utility>
#include <vector>

#include <boost/describe.hpp>

#include "core/game_options.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zombie { class Crosshair; class HealthBar; class RadarableObject; }

namespace Corventa::Zombie {

class ZombieHudPalette : public eng::Component {
public:
    void Start() override;
    // Radar dots come and go with the zombies: each new one takes the palette here.
    void LateUpdate() override;
    void OnDestroy() override;
    BOOST_DESCRIBE_CLASS(ZombieHudPalette, (eng::Component), (), (), ())

private:
    void OptionsChanged(const GameOptions& o);
    void Apply();
    bool TrackNewDots();  // records the authored colour of dots not seen before
    struct CrosshairColours { eng::Ref<zombie::Crosshair> c; eng::Color normal, onTarget; };
    struct BarColours { eng::Ref<zombie::HealthBar> b; eng::Color full, half, empty; };
    std::vector<CrosshairColours> crosshairs_;
    std::vector<BarColours> bars_;
    std::vector<std::pair<eng::Ref<zombie::RadarableObject>, eng::Color>> dots_;
    ColourPalette palette_ = ColourPalette::Standard;
};

}  // namespace Corventa::Zombie
