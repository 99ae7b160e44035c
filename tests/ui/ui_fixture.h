#pragma once
// A headless world with the toolkit installed and helpers to build widget trees in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace uitest {

using eng::Vec2;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Time::Reset();
        input::Input::Reset();
        ui::RegisterUiTypes();
        ui::Screen::SetSize(1280, 720);
        world = std::make_unique<eng::World>();
        es = &ui::EventSystem::Install(*world);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        world.reset();
        ui::Screen::SetSize(0, 0);
        eng::Log::SetCapture(false);
    }

    // A canvas with a 1280x720 reference (1 unit = 1 pixel at the default screen).
    ui::Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
        eng::GameObject* go = world->CreateObject(name);
        auto* c = go->AddComponent<ui::Canvas>();
        c->referenceResolution = {1280, 720};
        c->sortingOrder = order;
        return c;
    }
    // A widget under `parent` with point anchors at `anchor`, centred pivot.
    ui::RectTransform* MakeRect(eng::Component* parent, const std::string& name, Vec2 pos, Vec2 size,
                                Vec2 anchor = {0.5f, 0.5f}) {
        eng::GameObject* go = world->CreateObject(name, parent->transform());
        auto* rt = go->AddComponent<ui::RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    ui::Image* MakeImage(eng::Component* parent, const std::string& name, Vec2 pos, Vec2 size) {
        auto* rt = MakeRect(parent, name, pos, size);
        return rt->gameObject()->AddComponent<ui::Image>();
    }
    template <class W>
    W* MakeWidget(eng::Component* parent, const std::string& name, Vec2 pos, Vec2 size) {
        auto* img = MakeImage(parent, name, pos, size);
        return img->gameObject()->template AddComponent<W>();
    }
    void Layout() { ui::Canvas::ForceUpdateCanvases(); }
    // One frame at 60 Hz.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.f / 60.f);
    }
    // Screen position of a canvas point (canvas units = pixels here, origin bottom-left).
    static Vec2 Centre() { return {640, 360}; }

    std::unique_ptr<eng::World> world;
    ui::EventSystem* es = nullptr;
};

// Counts events raised by widgets (eng::Event handlers must be components).
class Recorder : public eng::Component {
public:
    int clicks = 0, presses = 0, releases = 0, downs = 0, ups = 0, begins = 0, drags = 0, ends = 0;
    float lastFloat = -1;
    int lastInt = -1;
    bool lastBool = false;
    int changes = 0;
    Vec2 lastDelta{}, totalDelta{};
    void Click() { ++clicks; }
    void Press() { ++presses; }
    void Release() { ++releases; }
    void Float(float v) { lastFloat = v; ++changes; }
    void Int(int v) { lastInt = v; ++changes; }
    void Bool(bool v) { lastBool = v; ++changes; }
    void Down(ui::PointerEventData&) { ++downs; }
    void Up(ui::PointerEventData&) { ++ups; }
    void Begin(ui::PointerEventData&) { ++begins; }
    void Drag(ui::PointerEventData& e) { ++drags; lastDelta = e.delta; totalDelta += e.delta; }
    void End(ui::PointerEventData&) { ++ends; }
};

}  // namespace uitest
