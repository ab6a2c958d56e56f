#include "appengine/skin/model/ScriptEngine.h"

#include "core/threads/ThreadInvoker.h"
#include "support/FunctionCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::AppEngine::CScriptRunCount;
using Tovik::AppEngine::ForgetScriptRunCommands;
using Tovik::AppEngine::RunWhenNoScriptRuns;
using Tovik::Testing::CFunctionCommand;

// Keeps what is posted to it until the test runs it; refuses when told to.
class CQueueInvoker : public Tovik::System::IThreadInvoker {
public:
    bool InvokeSync(Tovik::Core::ICommand*, bool) override { return false; }
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override {
        if (refuse)
            return false;
        EXPECT_TRUE(deleteAfter);
        queue.emplace_back(command);
        return true;
    }
    bool IsInvokerThread() const override { return true; }
    void RunAll() {
        std::vector<std::unique_ptr<Tovik::Core::ICommand>> commands;
        commands.swap(queue);
        for (auto& command : commands)
            command->Execute();
    }
    bool refuse = false;
    std::vector<std::unique_ptr<Tovik::Core::ICommand>> queue;
};

// A command that notes its run and its end in a shared record.
std::unique_ptr<Tovik::Core::ICommand> Noting(std::string& record, const char* name) {
    struct CNoting : CFunctionCommand {
        CNoting(std::string& record, const char* name)
            : CFunctionCommand([&record, name] { record += std::string("run ") + name + ";"; })
            , m_record(record)
            , m_name(name) {}
        ~CNoting() override { m_record += std::string("end ") + m_name + ";"; }
        std::string& m_record;
        const char* m_name;
    };
    return std::make_unique<CNoting>(record, name);
}

// Without a script run a command runs at once; inside runs (nested ones counted each) it is kept
// and posted once the last run has ended, in the order given; a refused post deletes it unrun; a
// forgotten invoker's commands go unrun at once.
TEST(ScriptRunCount, CommandsWaitForTheLastRunOfTheThread) {
    CQueueInvoker invoker;
    CQueueInvoker other;
    std::string record;
    EXPECT_EQ(CScriptRunCount::OnThisThread(), 0);
    RunWhenNoScriptRuns(Noting(record, "a"), invoker);
    EXPECT_EQ(record, "run a;end a;");
    EXPECT_TRUE(invoker.queue.empty());

    record.clear();
    {
        const CScriptRunCount outer;
        {
            const CScriptRunCount nested;
            EXPECT_EQ(CScriptRunCount::OnThisThread(), 2);
            RunWhenNoScriptRuns(Noting(record, "b"), invoker);
            RunWhenNoScriptRuns(Noting(record, "c"), invoker);
            RunWhenNoScriptRuns(Noting(record, "gone"), other);
        }
        EXPECT_TRUE(invoker.queue.empty());
        ForgetScriptRunCommands(other);
        EXPECT_EQ(record, "end gone;");
    }
    EXPECT_EQ(CScriptRunCount::OnThisThread(), 0);
    EXPECT_EQ(invoker.queue.size(), 2u);
    invoker.RunAll();
    EXPECT_EQ(record, "end gone;run b;run c;end b;end c;");

    record.clear();
    invoker.refuse = true;
    {
        const CScriptRunCount running;
        RunWhenNoScriptRuns(Noting(record, "d"), invoker);
    }
    EXPECT_EQ(record, "end d;");
}

} // namespace
