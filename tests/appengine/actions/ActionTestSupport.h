#pragma once

// What the tests of the model and GUI actions link them to: a model of named objects behind
// IAppModelConnect, with an invoker whose queue the test runs as the model's thread, and a
// collection whose items hold named string members (in place of the skin's collections).

#include "appengine/skin/actions/CustomAction.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/log/MemMessageLog.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "datamodel/info/Action.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::Testing {

// An item whose members are string objects named as the collection says.
class CTestCollectionItem : public DataModel::ICollectionItem {
public:
    explicit CTestCollectionItem(const std::vector<std::string>& members) {
        DataModel::CDynamicModelObjectFactory factory;
        for (const std::string& name : members) {
            auto* text = new DataModel::Objects::CCaptureString();
            m_texts[name] = text;
            m_objects[name].reset(factory.CreateStringObject(text, true));
        }
    }
    void Disconnect() override {}
    Runtime::IDynamicObject* GetObject(const char* name) override {
        auto found = m_objects.find(name);
        return found == m_objects.end() ? nullptr : found->second.get();
    }
    // The member's text; "?" when the item has no such member.
    std::string Get(const std::string& name) const {
        auto found = m_texts.find(name);
        return found == m_texts.end() ? "?" : found->second->GetValue();
    }

private:
    std::map<std::string, DataModel::Objects::CCaptureString*> m_texts;
    std::map<std::string, std::unique_ptr<Runtime::IDynamicObject>> m_objects;
};

// A collection whose items are made and deleted by SetCount; counts the calls of SetCount.
class CTestCollection : public DataModel::ICollection {
public:
    explicit CTestCollection(std::vector<std::string> members)
        : m_members(std::move(members)) {}

    int GetCount() const override { return static_cast<int>(m_items.size()); }
    int SetCount(int count) override {
        ++countSets;
        count = count < 0 ? 0 : count;
        while (static_cast<int>(m_items.size()) > count)
            m_items.pop_back();
        while (static_cast<int>(m_items.size()) < count)
            m_items.push_back(std::make_unique<CTestCollectionItem>(m_members));
        return count;
    }
    DataModel::ICollectionItem* GetItem(int index) const override {
        return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].get()
                                                : nullptr;
    }
    void Disconnect() override {}
    bool PreCompile() override { return true; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override {
        return m_countChanging;
    }
    Core::IEventProvider& GetChangedEvent() const override { return m_changed; }
    DataModel::ICaptureParam* GetCountParam() const override { return nullptr; }

    // One member of every item, joined with '|' ("a|b|c").
    std::string Column(const std::string& member) const {
        std::string joined;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            joined += (i ? "|" : "") + m_items[i]->Get(member);
        return joined;
    }

    int countSets = 0;

private:
    std::vector<std::string> m_members;
    std::vector<std::unique_ptr<CTestCollectionItem>> m_items;
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_changed;
};

// A model behind IAppModelConnect: objects by identifier, the identifiers asked for in order,
// the invoker of the model's thread, whose queue the test runs (none when noInvoker is set), and
// a log for the actions.
class CTestAppModel : public AppEngine::IAppModelConnect {
public:
    Runtime::IDynamicObject* GetObject(const char* identifier) override {
        asked.emplace_back(identifier ? identifier : "");
        return objects.GetObject(identifier);
    }
    System::IThreadInvoker* GetThreadInvoker() override { return noInvoker ? nullptr : &invoker; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

    DataModel::Objects::CCaptureString* AddString(const char* name, const char* value) {
        auto* text = new DataModel::Objects::CCaptureString(value);
        objects.AddObject(name, factory.CreateStringObject(text, true), true);
        return text;
    }
    CTestCollection* AddCollection(const char* name, std::vector<std::string> members) {
        auto* collection = new CTestCollection(std::move(members));
        objects.AddObject(name, factory.CreateCollectionObject(collection, true), true);
        return collection;
    }
    // An action of the model that runs the command (borrowed).
    DataModel::Objects::CAction* AddAction(const char* name, Core::ICommand* command) {
        auto* action = new DataModel::Objects::CAction(command, false);
        objects.AddObject(name, factory.CreateActionObject(action, true), true);
        return action;
    }

    // The log's texts joined with '\n'.
    std::string LogText() const {
        std::string text;
        for (const auto& message : log.GetMessages())
            text += std::string(message.text) + "\n";
        return text;
    }

    DataModel::CDynamicModelObjectFactory factory;
    Runtime::CDynamicObjectsDictionary objects;
    Test::CQueueInvoker invoker;
    CoreUtilities::CMemMessageLog log;
    std::vector<std::string> asked;
    bool noInvoker = false;
};

// Element attributes from name and value pairs.
inline Containers::CNamedAttributes
MakeAttributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetAttribute(name, value);
    return attributes;
}

// Creates an action through the factory with the model's log, links it and keeps both.
struct SLinkedAction {
    std::unique_ptr<AppEngine::ICustomAction> action;
    bool linked = false;
};
inline SLinkedAction CreateAndLink(AppEngine::ICustomActionFactory& factory,
                                   const Containers::IConstNamedAttributes& attributes,
                                   CTestAppModel& model) {
    factory.SetMessageLog(&model.log);
    SLinkedAction result;
    result.action.reset(factory.CreateAction(attributes));
    if (result.action) {
        Core::IMessageLog* previous = result.action->SetMessageLog(&model.log);
        result.linked = result.action->Link(model);
        result.action->SetMessageLog(previous);
    }
    return result;
}

} // namespace Tovik::Testing
