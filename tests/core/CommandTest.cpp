/*
 * Checks commands that bind an object to one of its member functions and make the call later, with
 * or without an argument and a result. CTarget records calls in a log and a counter, which are
 * compared once after all commands have run. The wrapper tests bind the argument as well, so that
 * a one-argument command can run as a plain ICommand, and a flag set by CArgument's destructor
 * shows whether the wrapper deleted it.
 */
#include "core/Command.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tovik::Core;

namespace {

class CTarget {
public:
    void Touch() { log += "touch;"; }
    void Look() const { ++looks; }
    void Take(int value) { log += "take" + std::to_string(value) + ";"; }
    void Peek(int value) const { looks += value; }
    bool Ready() { return true; }
    int Twice(int value) { return 2 * value; }

    std::string log;
    // Mutable so that the const methods can leave a trace too.
    mutable int looks = 0;
};

} // namespace

TEST(Command, MemberFunctionCommandsCallTheirTarget) {
    CTarget target;
    TCommand<CTarget> touch(&target, &CTarget::Touch);
    TConstCommand<CTarget> look(&target, &CTarget::Look);
    TArgCommand<CTarget, int> take(&target, &CTarget::Take);
    TConstArgCommand<CTarget, int> peek(&target, &CTarget::Peek);
    TReturnCommand<CTarget, bool> ready(&target, &CTarget::Ready);
    TArgReturnCommand<CTarget, int, int> twice(&target, &CTarget::Twice);

    // The casts make the calls go through the interfaces, the way code holding only a base
    // reference would run them.
    static_cast<ICommand&>(touch).Execute();
    static_cast<ICommand&>(look).Execute();
    static_cast<TIArgCommand<int>&>(take).Execute(3);
    static_cast<TIArgCommand<int>&>(peek).Execute(5);
    EXPECT_TRUE(static_cast<TIReturnCommand<bool>&>(ready).Execute());
    EXPECT_EQ((static_cast<TIArgReturnCommand<int, int>&>(twice).Execute(21)), 42);
    EXPECT_EQ(target.log, "touch;take3;");
    // One from Look plus 5 from Peek.
    EXPECT_EQ(target.looks, 6);
}

TEST(Command, UnboundCommandsDoNothing) {
    CTarget target;
    // Either half of the binding may be missing, the object or the function, and each alone must
    // turn Execute into a no-op.
    TCommand<CTarget>(nullptr, &CTarget::Touch).Execute();
    TCommand<CTarget>(&target, nullptr).Execute();
    TArgCommand<CTarget, int>(nullptr, &CTarget::Take).Execute(1);
    TArgCommand<CTarget, int>(&target, nullptr).Execute(1);
    EXPECT_EQ(target.log, "");
}

namespace {

class CArgument {
public:
    explicit CArgument(bool& deleted)
        : m_deleted(deleted) {}
    // Writes through the reference, so the flag must outlive the argument.
    virtual ~CArgument() { m_deleted = true; }

private:
    bool& m_deleted;
};

class CReceiver {
public:
    void Receive(CArgument* argument) { received = argument; }
    CArgument* received = nullptr;
};

using CWrapper = TArgCommandWrapper<TArgCommand<CReceiver, CArgument*>>;

} // namespace

TEST(ArgCommandWrapper, ExecutesWithTheStoredArgument) {
    CReceiver receiver;
    bool deleted = false;
    CArgument argument(deleted);
    CWrapper wrapper(&receiver, &CReceiver::Receive, &argument);
    static_cast<ICommand&>(wrapper).Execute();
    EXPECT_EQ(receiver.received, &argument);
}

TEST(ArgCommandWrapper, DeletesTheArgumentOnlyWhenTheFlagIsExactlyOne) {
    const struct {
        int flag;
        bool deleted;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        bool deleted = false;
        auto* argument = new CArgument(deleted);
        CReceiver receiver;
        delete new CWrapper(&receiver, &CReceiver::Receive, argument, c.flag);
        EXPECT_EQ(deleted, c.deleted);
        // Where the wrapper left the argument alone, it still belongs to the test.
        if (!deleted)
            delete argument;
    }
    CReceiver receiver;
    CWrapper nullArgument(&receiver, &CReceiver::Receive, nullptr, 1); // null: nothing to delete
}
