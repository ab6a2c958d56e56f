#pragma once

#include "appengine/actions/ActionTestSupport.h"
#include "audio/plugin/AudioPlugin.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/MTCaptureParam.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

// What the tests of the load-plugin action share: the GUI thread's invoker, the model, the
// editor's bracket and notifier, and the hosted plug-in's parameters.
namespace Tovik::Testing {

// The model's invoker, whose queue the test runs; only the test's own thread is its thread.
class CLoadPluginInvoker : public Test::CQueueInvoker {
public:
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_thread; }

private:
    std::thread::id m_thread = std::this_thread::get_id();
};

class CLoadPluginModel : public Testing::CTestAppModel {
public:
    System::IThreadInvoker* GetThreadInvoker() override {
        return noInvoker ? nullptr : &threadInvoker;
    }
    System::ITimerProvider* GetTimerProvider() override { return timers; }

    // A parameter that keeps any value it is given, over 0..max.
    DataModel::Objects::CCaptureParam* AddParam(const char* id, double value, double max = 0.0) {
        auto* param = new DataModel::Objects::CCaptureParam;
        param->m_info.SetMax(max);
        param->m_clipValue = false;
        param->SetValue(value);
        objects.AddObject(id, factory.CreateParamObject(param, true), true);
        return param;
    }

    CLoadPluginInvoker threadInvoker;
    System::ITimerProvider* timers = nullptr;
};

// The editor's change bracket and state notifier: what they were asked, in order ("[", "N",
// "]").
class CLoadPluginEditorRecord : public Core::ICapture, public Core::ICommand {
public:
    void BeginCapture() override { calls += "["; }
    void EndCapture() override { calls += "]"; }
    bool IsCapturing() const override { return false; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
    void Execute() override { calls += "N"; }

    std::string calls;

private:
    mutable Core::CEventProvider m_event;
};

// The hosted plug-in's parameters as the test plug-in offers them: "P0", "P1".. over 0..1.
class CLoadPluginParams : public Audio::Plugin::IAudioPluginParams {
public:
    explicit CLoadPluginParams(int count) {
        for (int i = 0; i < count; ++i)
            m_params.push_back(std::make_unique<DataModel::Objects::CMTCaptureParam>(
                DataModel::Objects::CParamInfo(2, 0.0, 1.0, 0.0,
                                               ("P" + std::to_string(i)).c_str())));
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    DataModel::Objects::CMTCaptureParam& At(int index) {
        return *m_params[static_cast<std::size_t>(index)];
    }

    // One gesture of changes on a parameter, the first by default; it ends at 0.25 after an odd
    // number of changes, at 0.75 after an even one.
    void Gesture(int changes, int param = 0) {
        At(param).BeginCapture();
        for (int i = 1; i <= changes; ++i)
            At(param).SetValue(i % 2 ? 0.25 : 0.75);
        At(param).EndCapture();
    }

private:
    std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
};

} // namespace Tovik::Testing
