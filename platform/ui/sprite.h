#pragma once
// Sprites: named parts of textures in render's TextureStore.
//
//   ui::Sprite* s = eng::Assets::Get<ui::Sprite>("pistol");
//
// Names resolve in this order: the built-in icon atlas (drawn with vector shapes at start-up,
// names below), then the image file content/sprites/<name>.png. An unknown name logs
// "Sprite not found: <name>" once and gives a magenta-and-black placeholder (never nullptr), so
// a missing icon is visible but harmless. RegisterUiTypes() installs the loader.
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"
#include "platform/render/draw2d.h"

namespace ui {

class Sprite : public eng::Asset {
public:
    uint32_t texture = 0;   // TextureStore id; 0 is the renderer's 1x1 white texture
    // Region of the texture in pixels, origin at the texture's top-left.
    float x = 0, y = 0, width = 1, height = 1;
    eng::Vec2 nativeSize{1, 1};  // size SetNativeSize gives, canvas units (= pixels of the region)
    // 9-slice borders in pixels: left, bottom, right, top (Image type Sliced).
    eng::Vec4 border{};
    bool placeholder = false;    // made for an unknown name

    // Texture coordinates of the region (u0, v0 top-left; u1, v1 bottom-right).
    void UV(float& u0, float& v0, float& u1, float& v1) const;
    // The part of the region worth drawing (sprite_outline.h), worked out from the texture's
    // pixels when first asked and again after they change. Empty: draw the whole region (also
    // for placeholders and for a camera's image, whose pixels are drawn by the renderer).
    const std::vector<eng::Vec2>& Outline() const;

private:
    mutable std::vector<eng::Vec2> outline_;
    mutable uint32_t outlineTexture_ = 0, outlineVersion_ = 0;
};

namespace sprites {
// Built-in names:
//  weapons:  knife pistol shotgun smg rifle sniper rpg grenade
//  items:    health food water shield bomb defuse_kit key flashlight armor
//            outfit_cap outfit_helmet outfit_glasses outfit_mask outfit_wig outfit_shirt
//            outfit_jacket outfit_pant outfit_boxer outfit_trouser outfit_bag outfit_sandals
//            outfit_boots outfit_sneakers
//  missions: mission_bomb_plant mission_bomb_defuse mission_sniper mission_hostage
//  doors:    door_open door_closed
//  sound:    sound_on sound_off
//  ui:       white circle rounded_panel (sliced) arrow crosshair joystick_base joystick_knob
//            button_frame (sliced) checkmark
//  money:    coin cash
const std::vector<std::string>& BuiltInNames();
// The atlas texture (on first use: read from the cache folder, else drawn and cached).
uint32_t AtlasTexture();
// The cache file: `ui-icons.bin` in the cache folder (eng::UserDirs, user_dirs.h).
std::string AtlasCachePath();
// The atlas's pixels: read from the cache file when it matches this build's drawing, else drawn
// and written there (`fromCache`, when given, says which). AtlasTexture uses it once.
void LoadOrDrawAtlas(render::TextureData& out, bool* fromCache);
// Installs the Assets loader for ui::Sprite (idempotent).
void InstallLoader();
// The sprite for a name: same as eng::Assets::Get<ui::Sprite>(name).
Sprite* Get(const std::string& name);
}  // namespace sprites

}  // namespace ui
