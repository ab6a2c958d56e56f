#pragma once

#include "../../gui/DragDropTestSupport.h"
#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "HandlerFixture.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/Forward.h"
#include "gui/input/Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace SkinInputTest {

namespace GUI = Tovik::GUI;

// The skin's root widget, recording the drag sources and drop targets bound to it.
class CRecordingLightWidget : public LightWidgetTest::CTestLightWidget {
public:
    bool AddDragSource(GUI::IDragDropSource* source) override {
        sources.push_back(source);
        return CTestLightWidget::AddDragSource(source);
    }
    bool RemoveDragSource(GUI::IDragDropSource* source) override {
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
        return CTestLightWidget::RemoveDragSource(source);
    }
    bool AddDropTarget(GUI::IDragDropTarget* target) override {
        targets.push_back(target);
        return CTestLightWidget::AddDropTarget(target);
    }
    bool RemoveDropTarget(GUI::IDragDropTarget* target) override {
        targets.erase(std::remove(targets.begin(), targets.end(), target), targets.end());
        return CTestLightWidget::RemoveDropTarget(target);
    }
    std::vector<GUI::IDragDropSource*> sources;
    std::vector<GUI::IDragDropTarget*> targets;
};

// Counts the notifications of an event.
class CCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// A light widget built with the attributes under test by the element handler, whose model the
// test fills and links as a skin load would.
class CSkinInputFixture : public SkinUITest::CHandlerFixture {
protected:
    ~CSkinInputFixture() override { data.Unload(); }
    // The skin refers to each ';'-separated name.
    void Refer(const std::string& names) {
        handler->GetModelLoader().AddRequiredObjects(names.c_str());
    }
    bool Apply(CRecordingLightWidget& target,
               const Tovik::Containers::CNamedAttributes& attributes) {
        return handler->ApplyLightWidgetAttributes(target, attributes, false);
    }
    // The model's link step, which binds drag sources and drop targets.
    bool Link() { return handler->GetModelLoader().RunBuildSequence(); }
    template <class T>
    T* Get(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<T>(id, false);
    }
    double Value(const char* id) {
        auto* param = Get<Tovik::DataModel::IConstCaptureParam>(id);
        EXPECT_NE(param, nullptr) << id;
        return param ? param->GetValue() : -1.0;
    }
    std::string Text(const char* id) {
        auto* string = Get<Tovik::DataModel::IConstCaptureString>(id);
        EXPECT_NE(string, nullptr) << id;
        const char* value = string ? string->GetValue() : nullptr;
        return value ? value : "";
    }
    // Counts the notifications of the published event from now on.
    CCounter& Count(const char* id) {
        counters.push_back(std::make_unique<CCounter>());
        auto* event = Get<Tovik::Core::IEventProvider>(id);
        EXPECT_NE(event, nullptr) << id;
        if (event)
            event->AddListener(counters.back().get());
        return *counters.back();
    }

    std::vector<std::unique_ptr<CCounter>> counters;
    // Unloaded before it goes, as the skin widget unloads its skin before its widgets.
    std::unique_ptr<CRecordingLightWidget> widget = std::make_unique<CRecordingLightWidget>();
};

} // namespace SkinInputTest
