/*
 * Builds the scene the inventory tests share and gives them short readers for its state. SetUp
 * empties the static event lists, spawns the dialog and the canvas, keeps pointers to their
 * components and runs one step. A test then clicks a widget or calls a static InventorySystem
 * entry point, and reads the outcome back from the records, the slots or the large popup. The
 * readers go through pointers that SetUp fills, so they work only after it has run.
 */
#pragma once
// A level with the hub, the profile, the popup dialog and the inventory canvas from content, on a
// fresh stored-settings folder.
#include "core/game_controller.h"
#include "hud/dialog.h"
#include "inventory/inventory_item.h"
#include "inventory/inventory_system.h"
#include "inventory/pick_up_item.h"
#include "inventory/register.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "tests/player/game_fixture.h"

namespace invtest {

using Corventa::Generic::InventoryType;
using namespace Corventa::Inventory;

class InventoryTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        // The base goes first because the spawning below uses its world.
        GameTest::SetUp();
        RegisterInventoryTypes();
        // These lists are static, so handlers added by one test would still be called in the next
        // one of the same process. They are emptied before the spawns, so a handler added while
        // spawning is kept.
        InventorySystem::ItemPick.Clear();
        InventorySystem::ItemUse.Clear();
        InventorySystem::ItemDrop.Clear();
        Corventa::Controller::Dialog::YesButton.Clear();
        Corventa::Controller::Dialog::NoButton.Clear();
        hub = world->CreateObject("Hub")->AddComponent<Corventa::GameController>();
        profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        // The profile is on the hub before the dialog and the inventory are spawned.
        hub->menuManager = profile;
        dialog = Spawn("Dialog")->GetComponent<Corventa::Controller::Dialog>();
        invObj = Spawn("Inventory");
        inv = invObj->GetComponent<InventorySystem>();
        // This is the canvas's own record table, not a set of test data: an amount written through
        // Rec() is the one the inventory then works with.
        records = inv->inventoryDetail;
        Step();
    }
    void TearDown() override {
        InventorySystem::ItemPick.Clear();
        InventorySystem::ItemUse.Clear();
        GameTest::TearDown();
    }
    // The result is dereferenced unchecked, so the table must have a record for the kind asked
    // for.
    Details& Rec(InventoryType t) { return *records->getCurrentDetail(t); }
    // Null means that no slot has been made for this kind, which tests use as a check in itself.
    InventoryItem* SlotOf(InventoryType t) { return Rec(t).inventoryItem.get(); }
    // The quick-bar slots as shown, first on screen first.
    std::vector<InventoryType> QuickBar() {
        std::vector<InventoryType> out;
        // Child order is screen order. A slot already marked for destruction can still be a child
        // here, so it is skipped rather than reported as shown.
        for (eng::Transform* ch : inv->selectedCanvasTransform->children())
            if (!ch->gameObject()->isDestroying())
                if (auto* s = ch->gameObject()->GetComponent<InventoryItem>()) out.push_back(s->getType());
        return out;
    }
    // The pickup-panel slots now shown.
    std::vector<InventoryItem*> PanelSlots() {
        std::vector<InventoryItem*> out;
        for (eng::Transform* ch : inv->pickUpInventoryObj->transform()->children())
            if (ch->gameObject()->activeSelf() && !ch->gameObject()->isDestroying())
                out.push_back(ch->gameObject()->GetComponent<InventoryItem>());
        return out;
    }
    static ui::Button* Button(InventoryItem* s) { return s ? s->Button() : nullptr; }
    Corventa::Controller::DialogBox* Large() { return dialog->largePopUp.get(); }
    bool LargeShown() { return Large()->gameObject()->activeSelf(); }
    std::string LargeTitle() { return Large()->headingText->text; }

    Corventa::GameController* hub = nullptr;
    MainMenuManager* profile = nullptr;
    Corventa::Controller::Dialog* dialog = nullptr;
    eng::GameObject* invObj = nullptr;
    InventorySystem* inv = nullptr;
    InventoryDetail* records = nullptr;
};

}  // namespace invtest
