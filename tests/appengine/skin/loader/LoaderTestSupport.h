#pragma once

#include "appengine/skin/SkinParserTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModel.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "support/DefaultScriptEngineFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {

// A reader that shows the tests every element that reaches the dispatch, with its attributes
// after substitution, and lets a test serve tags of its own (handlers the loader does not have
// yet) before the registered ones.
class CWatchingReader : public CSkinParser {
public:
    using Handler = std::function<bool(const Containers::IConstNamedAttributes&)>;

    explicit CWatchingReader(Core::IMessageLog* log)
        : CSkinParser(log, nullptr) {}

    bool CallBeginElementHandler(const char* tag,
                                 const Containers::IConstNamedAttributes& attributes,
                                 bool& handled) override {
        std::string line = tag;
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            attributes.CreateNamesIterator());
        for (names->First(); !names->IsEnd(); names->Next())
            line += std::string(" ") + names->GetValue() + "=" +
                    attributes.GetAttribute(names->GetValue());
        seen.push_back(line);
        auto own = handlers.find(tag);
        if (own != handlers.end()) {
            handled = true;
            return own->second(attributes);
        }
        return CSkinParser::CallBeginElementHandler(tag, attributes, handled);
    }

    std::vector<std::string> seen;
    std::map<std::string, Handler> handlers;
};

// A temporary folder with the documents of one test, removed afterwards.
class CDocuments {
public:
    CDocuments() {
        m_folder =
            std::filesystem::temp_directory_path() /
            ("tovik-loader-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        std::filesystem::create_directories(m_folder);
    }
    ~CDocuments() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

private:
    std::filesystem::path m_folder;
    static inline int s_counter = 0;
};

// The messages of one type in the log, in order.
inline std::vector<std::string> MessagesOfType(const CTextLog& log, int type) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(type) + ":";
    for (const std::string& message : log.messages)
        if (message.rfind(prefix, 0) == 0)
            out.push_back(message.substr(prefix.size()));
    return out;
}

// One load's setting: a model, its reader and a loader over both.
struct CLoaderFixture {
    // Models get the engine a test gives them, or none: never the process-wide one.
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope noDefaultEngines{nullptr};
    CTextLog log;
    Tovik::Testing::CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    CSkinModel model{&timers, &invoker, nullptr, &log};
    CWatchingReader reader{&log};
    CDocuments documents;

    // The messages of one type, in order.
    std::vector<std::string> Messages(int type) const { return MessagesOfType(log, type); }
};

// The object published under the name, as interface I; null when there is none.
template <class I>
I* Find(ISkinModel& model, const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().GetObject(name);
    return object ? Runtime::QueryInterface<I>(*object) : nullptr;
}

// A command that writes its name into a journal when it runs and when it is deleted.
class CJournalCommand : public Core::TIReturnCommand<bool> {
public:
    CJournalCommand(std::string name, std::string& journal, bool result = true,
                    std::function<void()> action = {})
        : m_name(std::move(name))
        , m_journal(journal)
        , m_result(result)
        , m_action(std::move(action)) {}
    ~CJournalCommand() override { m_journal += "~" + m_name + " "; }
    bool Execute() override {
        m_journal += m_name + " ";
        if (m_action)
            m_action();
        return m_result;
    }

private:
    std::string m_name;
    std::string& m_journal;
    bool m_result;
    std::function<void()> m_action;
};

// Loads the body inside MODEL; without pre-parse everything is required.
inline bool Load(CLoaderFixture& f, CSkinModelFactory& factory, const std::string& body,
                 bool preParse = false) {
    return factory.ParseModel(f.documents.Write("m.xml", "<MODEL>" + body + "</MODEL>").c_str(),
                              preParse);
}

} // namespace Tovik::AppEngine::Testing
