/*
 * Drives one LoadURL action through a skin model from a test, with the test's own thread standing
 * in for the model's. Construction registers the cancel event and the counted gesture actions,
 * parses a small model, builds the action from attributes and links it. Run then sets the URL,
 * executes the wrapper and works through the invoker's queue until the wrapper stops executing,
 * after which the test reads the published values, the counters and the log.
 */
#pragma once

#include "LoopbackServers.h"
#include "appengine/actions/LoadURLAction.h"
#include "appengine/skin/actions/AppModelConnect.h"
#include "appengine/skin/actions/CustomActionWrapper.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/info/Action.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace Tovik::AppEngine::Testing {

// Element attributes by name.
using Overrides = std::map<std::string, std::string>;

// A skin model with the objects a LoadURL action publishes into, its cancel event and the two
// gesture actions (counted), and one LoadURL action linked to them inside its model action.
// The model's thread is the test's: the test runs the queue the worker posts to.
struct CLoadURLFixture {
    // The log, timers and queue come before the model, reader and loader that keep pointers to
    // them: members are destroyed in reverse order, so these three outlast their users.
    CTextLog log;
    Tovik::Testing::CManualTimers timers;
    Tovik::Test::CQueueInvoker invoker;
    CSkinModel model{&timers, &invoker, nullptr, &log};
    CWatchingReader reader{&log};
    CDocuments documents;
    std::unique_ptr<CSkinModelFactory> loader;
    Core::CEventProvider cancel;
    int begins = 0;
    int ends = 0;
    bool linked = false;
    // A plain pointer to the action handed to wrapper. The fixture never deletes it, so use it
    // only while wrapper is set.
    ModelActions::CLoadURLAction* action = nullptr;
    std::unique_ptr<CCustomActionWrapper> wrapper;

    // The attributes override the defaults (every result linked); an empty value removes one.
    explicit CLoadURLFixture(const Overrides& overrides = {}) {
        model.AddEvent("cancel", &cancel, nullptr, false);
        // Both commands capture this and count into the fixture, so the fixture has to stay where
        // it was built. Equal counts after a run mean that every gesture begun was also ended.
        model.AddAction("gui.BeginCapture",
                        new DataModel::Objects::CAction(
                            new Tovik::Test::CLambdaCommand([this] { ++begins; }), true),
                        nullptr, true);
        model.AddAction("gui.EndCapture",
                        new DataModel::Objects::CAction(
                            new Tovik::Test::CLambdaCommand([this] { ++ends; }), true),
                        nullptr, true);
        loader = std::make_unique<CSkinModelFactory>(&log, &reader, &model, nullptr);
        EXPECT_TRUE(loader->ParseModel(
            documents
                .Write("m.xml", "<MODEL><STRING id='url'/><STRING id='body'/>"
                                "<STRING id='headers'/><STRING id='final_url'/>"
                                "<STRING id='file'/><PARAM id='status' max='100000'/>"
                                "<PARAM id='progress' max='1e12'/>"
                                "<PARAM id='max_progress' max='1e12'/></MODEL>")
                .c_str(),
            false));
        std::map<std::string, std::string> attributes = {{"url_string_id", "url"},
                                                         {"response_body_string_id", "body"},
                                                         {"response_headers_string_id", "headers"},
                                                         {"response_status_param_id", "status"},
                                                         {"response_url_string_id", "final_url"},
                                                         {"response_file_path_id", "file"},
                                                         {"cancel_event_id", "cancel"},
                                                         {"progress_param_id", "progress"},
                                                         {"max_progress_param_id", "max_progress"}};
        // An override replaces the default of the same name or adds a new attribute, as
        // max_file_size_mb does.
        for (const auto& [name, value] : overrides)
            attributes[name] = value;
        Containers::CNamedAttributes element;
        // An empty value leaves the attribute out altogether, which the factory can tell from one
        // that is present but empty.
        for (const auto& [name, value] : attributes)
            if (!value.empty())
                element.SetAttribute(name.c_str(), value.c_str());
        ModelActions::CLoadURLActionFactory factory;
        action = factory.DoCreateAction(element);
        wrapper = std::make_unique<CCustomActionWrapper>(action);
        action->SetMessageLog(&log);
        CLinkAppModel connect(*loader);
        // The result is kept rather than asserted, so a test can also build an action whose
        // linking fails.
        linked = action->Link(connect);
    }
    ~CLoadURLFixture() {
        // The wrapper goes first, while the objects its action is linked to still exist. The model
        // is then cleared here because cancel is declared after it and would otherwise be gone
        // before the model that holds its address.
        wrapper.reset();
        model.Unlink();
        model.Clear();
    }

    // The id must name a string in the model, since the result of Find is dereferenced directly.
    DataModel::ICaptureString& String(const char* id) {
        return *Find<DataModel::ICaptureString>(model, id);
    }
    DataModel::ICaptureParam& Param(const char* id) {
        return *Find<DataModel::ICaptureParam>(model, id);
    }
    std::string Text(const char* id) { return String(id).GetValue(); }
    double Value(const char* id) { return Param(id).GetValue(); }
    // Looks at the six objects the action publishes into; url and file, which the test sets
    // itself, are left out.
    bool AnyCapturing() {
        for (const char* id : {"body", "headers", "final_url"})
            if (String(id).IsCapturing())
                return true;
        for (const char* id : {"status", "progress", "max_progress"})
            if (Param(id).IsCapturing())
                return true;
        return false;
    }

    void Start(const std::string& url) {
        String("url").SetValue(url.c_str());
        wrapper->Execute();
    }
    // Runs the model's queue until the model action has completed (false after 10 s).
    bool Settle() {
        // The deadline is checked before each wait. An action that finished within Execute skips
        // the loop and gives true at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wrapper->IsExecuting()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            invoker.WaitForCount(1);
            invoker.RunAll();
        }
        return true;
    }
    // True means that the action completed, not that the request succeeded: a body cut short still
    // gives true, with status 1.
    bool Run(const std::string& url) {
        Start(url);
        return Settle();
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace Tovik::AppEngine::Testing
