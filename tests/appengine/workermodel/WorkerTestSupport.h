#pragma once

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/model/WorkerSkinModel.h"
#include "core/Command.h"
#include "core/threads/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace Tovik::AppEngine::Testing {

using Tovik::Testing::CFunctionCommand;

// Sets a flag when the model that owns it deletes it.
class CDestroyFlag : public Core::IDestroy {
public:
    explicit CDestroyFlag(std::atomic<bool>& flag)
        : m_flag(flag) {}
    ~CDestroyFlag() override { m_flag.store(true); }

private:
    std::atomic<bool>& m_flag;
};

// Waits at most five seconds for the condition.
inline bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A skin model that lives on a thread of its own (the window thread of a real skin); the test
// reaches it only through OnGui.
struct CGuiModelFixture {
    CTextLog log;
    System::CMessageLoopThread gui;
    std::unique_ptr<CSkinModel> model;
    CDocuments documents;

    CGuiModelFixture() {
        OnGui([&] { model = std::make_unique<CSkinModel>(&gui, &gui, nullptr, &log); });
    }
    ~CGuiModelFixture() {
        OnGui([&] { model.reset(); });
    }
    void OnGui(std::function<void()> work) { Tovik::Testing::RunOn(gui, std::move(work)); }
    // Loads the skin document into the model on its thread.
    bool Load(const std::string& body) {
        bool result = false;
        const std::string path = documents.Write("skin.xml", "<MODEL>" + body + "</MODEL>");
        OnGui([&] {
            CSkinParser reader(&log);
            CSkinModelFactory factory(&log, &reader, model.get(), nullptr);
            result = factory.ParseModel(path.c_str(), true);
        });
        return result;
    }
    bool HasMessage(const std::string& part) {
        bool found = false;
        OnGui([&] {
            for (const std::string& message : log.messages)
                found = found || message.find(part) != std::string::npos;
        });
        return found;
    }
};

} // namespace Tovik::AppEngine::Testing
