#pragma once

// The model the GUI action tests link to: the action tests' model of named objects with
// parameters, a curve and a timer provider whose commands the test runs, inside a window-system
// test whose scripted agent answers every dialog and error box.

#include "appengine/actions/ActionTestSupport.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureParam.h"
#include "support/WindowSystemTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Tovik::Testing {

// Timers that run only when the test says so.
class CManualTimers : public System::ITimerProvider {
public:
    void AddTimer(int periodMs, Core::ICommand* command) override {
        commands.push_back(command);
        periods.push_back(periodMs);
    }
    void RemoveTimer(Core::ICommand* command, bool) override {
        commands.erase(std::remove(commands.begin(), commands.end(), command), commands.end());
    }
    void Tick() {
        for (Core::ICommand* command : std::vector<Core::ICommand*>(commands))
            command->Execute();
    }
    std::vector<Core::ICommand*> commands;
    std::vector<int> periods;
};

class CGUITestModel : public CTestAppModel {
public:
    System::ITimerProvider* GetTimerProvider() override { return &timers; }

    DataModel::Objects::CCaptureParam* AddParam(const char* name, double value, double max = 1) {
        auto* parameter = new DataModel::Objects::CCaptureParam();
        parameter->m_info.SetMin(-1e9);
        parameter->m_info.SetMax(max);
        parameter->SetValue(value);
        objects.AddObject(name, factory.CreateParamObject(parameter, true), true);
        return parameter;
    }
    DataModel::Objects::CCaptureCurve* AddCurve(const char* name) {
        auto* curve = new DataModel::Objects::CCaptureCurve();
        objects.AddObject(name, factory.CreateCurveObject(curve, true), true);
        return curve;
    }

    CManualTimers timers;
};

// A model with "alive", two parameters ("source" 0.25, "target" 0.5), a string ("text", "kept")
// and a curve, inside a window-system test.
class CObjectActionsTest : public CWindowSystemTest {
protected:
    CObjectActionsTest() {
        model.AddParam("alive", 1);
        source = model.AddParam("source", 0.25);
        target = model.AddParam("target", 0.5);
        text = model.AddString("text", "kept");
        model.AddCurve("curve");
    }

    CGUITestModel model;
    DataModel::Objects::CCaptureParam* source = nullptr;
    DataModel::Objects::CCaptureParam* target = nullptr;
    DataModel::Objects::CCaptureString* text = nullptr;
};

// The captions of the error boxes the agent was shown, in order.
inline std::vector<std::string> ErrorCaptions(Platform::Win::CScriptedAgent& agent) {
    std::vector<std::string> captions;
    for (const auto& request : agent.TakeRequests())
        if (request.kind == Platform::Win::SAgentRequest::EKind::MessageBox)
            captions.push_back(request.messageBox.caption);
    return captions;
}

} // namespace Tovik::Testing
