/*
 * Provides a custom action and its factory that do no real work but count and keep what was asked
 * of them, for tests to inspect. The factory turns attributes into an action and remembers the
 * pointer, through which a test can set callbacks or complete the action by hand. Deletions are
 * counted through optional pointers to integers owned by the test, which must outlive the objects.
 */
#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/EventProvider.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/Forward.h"

#include <functional>
#include <string>
#include <vector>

namespace Tovik::Testing {

// The two kinds of custom action of the tests: one done within Execute, one that completes
// later (when the test calls Complete, or from inside Execute when completeAtOnce is set). Each
// links to the parameters named by "a_id" and "b_id" and records what it did.
class CTestAction : public AppEngine::CBaseCustomAction {
public:
    CTestAction(bool background, std::string a, std::string b, int* deleted = nullptr)
        : m_background(background)
        , m_ids{std::move(a), std::move(b)}
        , m_deleted(deleted) {}
    ~CTestAction() override {
        if (m_deleted)
            ++*m_deleted;
    }

    void Execute() override {
        // Counted before the callback, which therefore already sees the current execution
        // included.
        ++executions;
        if (onExecute)
            onExecute();
        // Comes after the callback, so listeners hear of the completion while Execute is still on
        // the stack.
        if (m_background && completeAtOnce)
            Complete();
    }
    // An empty id is skipped and does not count as a failure, so an action with two empty ids
    // links successfully. An id that is not found makes the result false but does not stop the
    // loop: with "a" missing and "b" present, found[1] is still set.
    bool Link(AppEngine::IAppModelConnect& model) override {
        bool all = true;
        for (int i = 0; i < 2; ++i) {
            // Cleared first so that linking again leaves no pointer from an earlier model.
            found[i] = nullptr;
            if (m_ids[i].empty())
                continue;
            found[i] =
                model.GetTypedObject<DataModel::ICaptureParam>(m_ids[i].c_str(), GetMessageLog());
            all = all && found[i];
        }
        ++links;
        return all;
    }
    void Unlink() override {
        found[0] = found[1] = nullptr;
        ++unlinks;
    }
    // Null marks the synchronous kind; only a background action has an event to wait for.
    Core::IEventProvider* GetCompletionEvent() override {
        if (!m_background)
            return nullptr;
        return &m_completed;
    }
    void Complete() { m_completed.Notify(); }

    DataModel::ICaptureParam* found[2] = {nullptr, nullptr};
    int executions = 0;
    int links = 0;
    int unlinks = 0;
    bool completeAtOnce = false;
    std::function<void()> onExecute;

private:
    bool m_background;
    std::string m_ids[2];
    int* m_deleted;
    Core::CEventProvider m_completed;
};

// Makes CTestAction from "a_id", "b_id" and "background"; refuses "fail" (reported).
class CTestActionFactory : public AppEngine::CBaseCustomActionFactory {
public:
    explicit CTestActionFactory(int* deleted = nullptr)
        : m_deleted(deleted) {}
    ~CTestActionFactory() override {
        if (m_deleted)
            ++*m_deleted;
    }
    // The copy shares the deletion counter, so its own end is counted too, but it starts with an
    // empty created list and no actionsDeleted.
    ICustomActionFactory* Clone() const override { return new CTestActionFactory(m_deleted); }
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override {
        // Any value refuses the action, since only the presence of the attribute is tested.
        if (attributes.GetAttribute("fail")) {
            if (GetMessageLog())
                GetMessageLog()->LogMessage(0, "cannot create action: fail", 0);
            return nullptr;
        }
        // An absent id becomes an empty string below, because a std::string cannot be built from
        // null, and Link then skips it.
        const char* a = attributes.GetAttribute("a_id");
        const char* b = attributes.GetAttribute("b_id");
        auto* action = new CTestAction(attributes.IsAttributeTrue("background"), a ? a : "",
                                       b ? b : "", actionsDeleted);
        // The factory does not delete these, so an entry is valid only as long as whoever received
        // the action keeps it.
        created.push_back(action);
        return action;
    }

    std::vector<CTestAction*> created;
    // Handed to each action at creation, so setting it later does not affect those already made.
    int* actionsDeleted = nullptr;

private:
    int* m_deleted;
};

} // namespace Tovik::Testing
