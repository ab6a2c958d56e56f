/*
 * Loads skins from text into a test host and lets a test inspect the resulting widgets, model
 * objects and log. Load runs the factory, which was given the log, parser, host and resources; the
 * host in turn points at the skin data. Tests then look through the host's content, the data's
 * model and the log's messages, which they share.
 */
#pragma once

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "graphics/widgets/ResourcesManager.h"
#include "support/DefaultScriptEngineFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SkinUITest {

// Skins loaded from text into a skin widget on the window system, with its model and log; the
// widgets found by class and the published properties by name.
class CElementsFixture : public WidgetTest::CFixture {
protected:
    // Skins get the engine a test gives them, or none: never the process-wide one.
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope noDefaultEngines{nullptr};

    CElementsFixture() {
        host.data = &data;
        factory = std::make_unique<Tovik::AppEngine::CSkinUIFactory>(&log, &parser, &host,
                                                                     &resources, nullptr);
    }
    ~CElementsFixture() override {
        // The factory was given pointers to the other members, so it goes first. The skin is
        // unloaded next, while the resources still exist, and those are released last.
        factory.reset();
        data.Unload();
        resources.ReleaseResources(true);
    }
    bool Load(const std::string& text) {
        const bool result = factory->LoadFromString(text.c_str(), nullptr);
        // The state is reset after a failed load too, so the next Load does not start from
        // leftovers.
        factory->ResetState();
        return result;
    }
    template <class T>
    std::vector<T*> Widgets() {
        // The search does not recurse: it sees what this one iterator yields. The cast also
        // accepts classes derived from T.
        std::vector<T*> found;
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
            host.content.CreateChildrenIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            if (auto* widget = dynamic_cast<T*>(it->GetCurrent()))
                found.push_back(widget);
        return found;
    }
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(id,
                                                                                            false);
    }
    Tovik::DataModel::IConstCaptureParam* ConstParam(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::IConstCaptureParam>(
            id, false);
    }
    std::vector<std::string> Messages(int type) const {
        std::vector<std::string> texts;
        for (const auto& message : log.GetMessages())
            if (message.type == type)
                texts.emplace_back(static_cast<const char*>(message.text));
        return texts;
    }
    std::vector<std::string> Errors() const { return Messages(0); }

    // The invoker and the log stand before data and parser, whose initialisers take their
    // addresses; members are built in this order and destroyed in reverse.
    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    CTestSkinWidget host;
    Tovik::AppEngine::CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    Tovik::GUI::CResourcesManager resources;
    std::unique_ptr<Tovik::AppEngine::CSkinUIFactory> factory;
};

} // namespace SkinUITest
