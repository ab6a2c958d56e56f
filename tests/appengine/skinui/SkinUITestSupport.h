#pragma once

#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/Command.h"
#include "graphics/drawing/Graphics2D.h"

#include <memory>

namespace SkinUITest {

// The host a skin loads into, as far as the factory asks it: its content is a light widget of
// the tests, its skin data the test's.
class CTestSkinWidget : public Tovik::AppEngine::ISkinWidget {
public:
    Tovik::AppEngine::CGUISkinData* data = nullptr;
    Tovik::GUI::ICreatableWidget* GetWidget() override { return nullptr; }
    // Without content the root inserts nothing: top-level cells of the skin become root cells.
    Tovik::GUI::ILightWidget* GetLightWidget() override {
        if (!hostsContent)
            return nullptr;
        return &content;
    }
    void SetAuthor(const char*) override {}
    void SetComment(const char*) override {}
    void SetName(const char*) override {}
    void SetLanguageVersion(const char*) override {}
    void SetEngineVersion(const char*) override {}
    void SetShowInfo(bool) override {}
    void SetShowWarnings(bool) override {}
    void SetShowMessages(bool) override {}
    void SetLogFilePath(const char*) override {}
    const Tovik::AppEngine::ISkinUI* GetSkinUI() const override { return data; }
    Tovik::AppEngine::ISkinUI* GetSkinUI() override { return data; }
    void SetRefreshPriority(int) override {}
    bool IsAlive() override { return data->IsAlive(); }
    Tovik::Core::IEventProvider& GetAliveChangedEvent() override {
        return data->GetAliveChangedEvent();
    }
    // Takes the graphics over, as the skin widget does.
    void SetContentGraphics(Tovik::Graphics::I2DGraphics* graphics) override {
        background.reset(graphics);
    }
    void SetOpacity(double) override {}
    double GetOpacity() override { return 1.0; }
    void SetRightClickAction(Tovik::Core::ICommand* action, bool owned) override {
        ownedAction.reset(owned ? action : nullptr);
        rightClickAction = action;
    }
    void SetRightClickAction(Tovik::Core::ICommand* action) override {
        SetRightClickAction(action, false);
    }
    Tovik::Core::ICommand* GetRightClickAction() override { return rightClickAction; }

    LightWidgetTest::CTestLightWidget content;
    bool hostsContent = true;
    std::unique_ptr<Tovik::Graphics::I2DGraphics> background;
    std::unique_ptr<Tovik::Core::ICommand> ownedAction;
    Tovik::Core::ICommand* rightClickAction = nullptr;
};

// Registers "TEST_COLLECTION_INSTANCE": its content is built as a collection builds an instance
// of its items (the loader's pre-compile-only mode), which only a collection sets otherwise.
inline void RegisterCollectionInstanceElement() {
    using Tovik::AppEngine::CSkinUIElementsHandler;
    CSkinUIElementsHandler::RegisterElement(
        "TEST_COLLECTION_INSTANCE",
        [](CSkinUIElementsHandler& handler, const CSkinUIElementsHandler::Attributes&) {
            handler.GetModelLoader().SetPreCompileOnly(true);
            return true;
        },
        [](CSkinUIElementsHandler& handler) {
            handler.GetModelLoader().SetPreCompileOnly(false);
            return true;
        });
}

} // namespace SkinUITest
