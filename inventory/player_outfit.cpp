/*
 * Builds the wearable parts of a humanoid figure and hands them to the PlayerInventoryAction found
 * at or above it. Build first resolves nine bones, then makes each part from boxes parented to
 * those bones, so the parts follow the animation. The first box of a part is the object that gets
 * switched; its PartGroup passes the change on to the boxes on other bones. Records pair each part
 * with its kind and the kinds it replaces, which is what Dress works from later.
 */
#include "inventory/player_outfit.h"

#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "inventory/player_inventory_action.h"

namespace Corventa::Player {

using Generic::InventoryType;

// Objects already in the wanted state are skipped, as are references that no longer resolve.
void PartGroup::Show(bool on) {
    for (auto& r : others)
        if (eng::GameObject* go = r.get(); go && go->activeSelf() != on) go->SetActive(on);
}

namespace {
const eng::Color kSkin{0.86f, 0.66f, 0.5f, 1};

// Position and scale are local to the bone, so they are set after the object has been created
// under it.
eng::GameObject* Piece(eng::GameObject* bone, const char* name, const char* mesh, eng::Vec3 at, eng::Vec3 size,
                       eng::Color color) {
    eng::GameObject* go = eng::World::Get().CreateObject(name, bone->transform());
    go->transform()->setLocalPosition(at);
    go->transform()->setLocalScale(size);
    auto* r = go->AddComponent<render::MeshRenderer>();
    r->mesh = mesh;
    r->material.color = color;
    return go;
}

struct Box {
    int bone;  // index into the bone table below
    eng::Vec3 at, size;
};
}  // namespace

void PlayerOutfit::Build() {
    if (built) return;
    // Set before the bones are checked, so a figure that lacks one is not tried again.
    built = true;
    // 0 head, 1 spine, 2/3 upper legs, 4/5 lower legs, 6/7 feet, 8 right hand
    const char* paths[] = {"Hips/Spine/Head", "Hips/Spine", "Hips/UpperLeg.L", "Hips/UpperLeg.R",
                           "Hips/UpperLeg.L/LowerLeg.L", "Hips/UpperLeg.R/LowerLeg.R",
                           "Hips/UpperLeg.L/LowerLeg.L/Foot.L", "Hips/UpperLeg.R/LowerLeg.R/Foot.R",
                           "Hips/Spine/UpperArm.R/LowerArm.R/Hand.R"};
    // Filled in the order of paths; Box::bone indexes this array, so the two must change together.
    // All nine bones are resolved before the first part is made, so a figure missing one gets no
    // parts rather than half a set.
    eng::GameObject* bones[9] = {};
    for (int i = 0; i < 9; ++i) {
        eng::Transform* b = transform()->Find(paths[i]);
        if (!b) return;  // not a humanoid figure
        bones[i] = b->gameObject();
    }
    // One part made of boxes on several bones: the first box is the part, the rest follow it.
    auto part = [&](const char* name, eng::Color c, std::initializer_list<Box> boxes, const char* mesh = "box") {
        // Needs at least one box, because group is set only by the first and is used after the
        // loop. Pant, for example, has four boxes: the left thigh becomes the part and carries the
        // PartGroup, while the right thigh and both shins go into others.
        eng::GameObject* first = nullptr;
        PartGroup* group = nullptr;
        for (const Box& b : boxes) {
            eng::GameObject* go = Piece(bones[b.bone], name, mesh, b.at, b.size, c);
            if (!first) {
                first = go;
                group = go->AddComponent<PartGroup>();
            } else {
                group->others.push_back(go);
            }
        }
        // The followers are hidden directly, then the first box, so the whole part is off until
        // Dress or SetSkin switches the first box on.
        for (auto& o : group->others) o->SetActive(false);
        first->SetActive(false);
        return first;
    };
    // Shared by Pant, Trouser and the bare legs. Bare shins fill exactly the same space as the
    // trouser shins, which is why SetSkin shows them only with BoxerPant.
    const eng::Vec3 thigh{0, -0.22f, 0}, thighSize{0.17f, 0.47f, 0.18f};
    const eng::Vec3 shin{0, -0.19f, 0}, shinSize{0.14f, 0.41f, 0.15f};
    using PI = Inventory::PlayerInventoryAction::PlayerItem;
    std::vector<PI> items;
    auto wear = [&](const char* name, InventoryType t, eng::GameObject* go, std::vector<InventoryType> replaces) {
        items.push_back(PI{name, t, go, std::move(replaces)});
    };
    const eng::Color pants{0.3f, 0.33f, 0.25f, 1}, trousers{0.2f, 0.22f, 0.3f, 1}, boxers{0.75f, 0.2f, 0.2f, 1};
    // Replacement lists are written out in both directions: Pant, Trouser and BoxerPant each name
    // the other two. A new kind for the same place must be added to the lists of its rivals as
    // well, or they would stay on together.
    wear("Pant", InventoryType::Pant,
         part("Pant", pants, {{2, thigh, thighSize}, {3, thigh, thighSize}, {4, shin, shinSize}, {5, shin, shinSize}}),
         {InventoryType::BoxerPant, InventoryType::Trouser});
    wear("Trouser", InventoryType::Trouser,
         part("Trouser", trousers, {{2, thigh, thighSize}, {3, thigh, thighSize}, {4, shin, shinSize}, {5, shin, shinSize}}),
         {InventoryType::BoxerPant, InventoryType::Pant});
    wear("BoxerPant", InventoryType::BoxerPant,
         part("BoxerPant", boxers, {{2, {0, -0.08f, 0}, {0.17f, 0.18f, 0.18f}}, {3, {0, -0.08f, 0}, {0.17f, 0.18f, 0.18f}}}),
         {InventoryType::Pant, InventoryType::Trouser});
    const eng::Vec3 sole{0, -0.045f, 0.05f};
    wear("Sandals", InventoryType::Sandals,
         part("Sandals", {0.45f, 0.3f, 0.15f, 1}, {{6, sole, {0.13f, 0.03f, 0.28f}}, {7, sole, {0.13f, 0.03f, 0.28f}}}),
         {InventoryType::Boots, InventoryType::Sneakers});
    wear("Boots", InventoryType::Boots,
         part("Boots", {0.15f, 0.12f, 0.1f, 1}, {{6, {0, 0.0f, 0.04f}, {0.14f, 0.14f, 0.28f}}, {7, {0, 0.0f, 0.04f}, {0.14f, 0.14f, 0.28f}}}),
         {InventoryType::Sandals, InventoryType::Sneakers});
    wear("Sneakers", InventoryType::Sneakers,
         part("Sneakers", {0.92f, 0.92f, 0.95f, 1}, {{6, {0, -0.02f, 0.05f}, {0.14f, 0.08f, 0.28f}}, {7, {0, -0.02f, 0.05f}, {0.14f, 0.08f, 0.28f}}}),
         {InventoryType::Sandals, InventoryType::Boots});
    wear("Shirt", InventoryType::Shirt, part("Shirt", {0.85f, 0.85f, 0.8f, 1}, {{1, {0, 0.25f, 0}, {0.42f, 0.47f, 0.26f}}}),
         {InventoryType::Jacket});
    // Same centre as the shirt but 0.03 larger on each axis. Shirt and Jacket name each other, so
    // wearing one hides the other.
    wear("Jacket", InventoryType::Jacket, part("Jacket", {0.35f, 0.4f, 0.22f, 1}, {{1, {0, 0.25f, 0}, {0.45f, 0.5f, 0.29f}}}),
         {InventoryType::Shirt});
    // An empty list means the item replaces nothing: Bag, Wig, Glasses and Mask can be worn along
    // with any other kind.
    wear("Bag", InventoryType::Bag, part("Bag", {0.4f, 0.3f, 0.18f, 1}, {{1, {0, 0.28f, -0.18f}, {0.3f, 0.34f, 0.12f}}}), {});
    wear("Wig", InventoryType::Wig, part("Wig", {0.25f, 0.16f, 0.08f, 1}, {{0, {0, 0.28f, -0.01f}, {0.23f, 0.07f, 0.24f}}}), {});
    wear("Cap", InventoryType::Cap,
         part("Cap", {0.25f, 0.4f, 0.7f, 1}, {{0, {0, 0.29f, 0}, {0.23f, 0.06f, 0.24f}}, {0, {0, 0.265f, 0.15f}, {0.2f, 0.02f, 0.1f}}}),
         {InventoryType::Helmet});
    wear("Glasses", InventoryType::Glasses, part("Glasses", {0.05f, 0.05f, 0.06f, 1}, {{0, {0, 0.18f, 0.12f}, {0.18f, 0.035f, 0.02f}}}), {});
    wear("Mask", InventoryType::Mask, part("Mask", {0.12f, 0.12f, 0.12f, 1}, {{0, {0, 0.11f, 0.115f}, {0.19f, 0.08f, 0.02f}}}), {});
    // The helmet is not built here but looked up under the head bone, and its active state is left
    // alone. A figure without one gets no Helmet record, so using that kind does nothing in Dress.
    if (eng::Transform* helmet = bones[0]->transform()->Find("Helmet"))
        wear("Helmet", InventoryType::Helmet, helmet->gameObject(), {InventoryType::Cap});

    // Bare skin: legs only, legs and feet, feet only.
    eng::GameObject* onlyLegs = part("SkinLegs", kSkin, {{4, shin, shinSize}, {5, shin, shinSize}});
    eng::GameObject* legsFoot =
        part("SkinLegsFeet", kSkin, {{4, shin, shinSize}, {5, shin, shinSize}, {6, sole, {0.13f, 0.07f, 0.27f}}, {7, sole, {0.13f, 0.07f, 0.27f}}});
    eng::GameObject* onlyFoot = part("SkinFeet", kSkin, {{6, sole, {0.13f, 0.07f, 0.27f}}, {7, sole, {0.13f, 0.07f, 0.27f}}});
    eng::GameObject* drink = part("Drink", {0.3f, 0.55f, 0.9f, 1}, {{8, {0, -0.1f, 0.05f}, {0.06f, 0.16f, 0.06f}}}, "cylinder");

    auto* action = GetComponentInParent<Inventory::PlayerInventoryAction>();
    // With no action component above, the parts stay in the scene, hidden.
    if (!action) return;
    // Each field is filled only if it is still empty, so records or parts set up beforehand win
    // over the built ones. The list is taken whole or not at all; the two sets are not merged.
    if (action->itemsList.empty()) action->itemsList = std::move(items);
    if (!action->onlyLegs) action->onlyLegs = onlyLegs;
    if (!action->legsFoot) action->legsFoot = legsFoot;
    if (!action->onlyFoot) action->onlyFoot = onlyFoot;
    if (!action->drinkModel) action->drinkModel = drink;
}

}  // namespace Corventa::Player
