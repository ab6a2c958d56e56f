// Copying model objects to the system clipboard and pasting them back: object mode with its
// types and categories, text mode through the parameter's converter, the paste action's enabled
// parameter and mutated clipboard contents.

#include "appengine/skinui/actions/ObjectClipboardActions.h"

#include "GUIActionsTestSupport.h"
#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "gui/dnd/ClipboardFormatData.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovik::Testing {
namespace {

using namespace AppEngine::GUIActions;

// Copies one object of the model and pastes into another, each through a freshly created action,
// and judges the outcome by the target's value and the error boxes shown. Paste drains the agent's
// requests, so an error is counted for the paste that caused it. The clipboard is state shared by
// the actions and outlives each of them, which is why the constructor empties it before a test
// begins.
class CObjectClipboardActionsTest : public CObjectActionsTest {
protected:
    CObjectClipboardActionsTest() { System::GetClipboard()->Clear(); }

    void Copy(const char* object, const char* type) {
        CCopyObjectActionFactory factory;
        auto action = CreateAndLink(
            factory, MakeAttributes({{"object_id", object}, {"applicative_type", type}}), model);
        ASSERT_TRUE(action.linked);
        action.action->Execute();
    }
    // True when the paste showed no error.
    bool Paste(const char* object, const char* type) {
        CPasteObjectActionFactory factory;
        auto action = CreateAndLink(
            factory, MakeAttributes({{"object_id", object}, {"applicative_type", type}}), model);
        EXPECT_TRUE(action.linked);
        // The actions made here have no id attribute and so must not register with the timer
        // provider.
        EXPECT_TRUE(model.timers.commands.empty()) << "no id, no refresh";
        action.action->Execute();
        return ErrorCaptions(driver.Agent()).empty();
    }
    std::string ClipboardText() {
        char* read = nullptr;
        if (!Win32::GetUnicodeText(*System::GetClipboard(), read))
            return "<none>";
        // The text is returned in an array the caller must free.
        const std::unique_ptr<char[]> owned(read);
        return read ? read : "";
    }
};

TEST_F(CObjectClipboardActionsTest, ObjectsTravelWithinTheirDataTypeAndCategory) {
    // The type check is not symmetric: "env" contents paste into an untyped action, but untyped
    // contents are refused by an "env" one. A curve or a string does not go into a parameter, even
    // when the applicative types match.
    struct SCase {
        const char* copied;
        const char* copyType;
        const char* pasteType;
        bool pastes;
    } const cases[] = {
        {"source", "env", "env", true},   {"source", "env", "", true},
        {"source", "env", "gain", false}, {"source", "", "env", false},
        {"curve", "env", "env", false},   {"text", "", "", false},
    };
    for (const SCase& c : cases) {
        // Resets the target, so 0.25 can come only from this row's paste.
        target->SetValue(0.5);
        Copy(c.copied, c.copyType);
        EXPECT_EQ(Paste("target", c.pasteType), c.pastes) << c.copied << " " << c.pasteType;
        EXPECT_EQ(target->GetValue(), c.pastes ? 0.25 : 0.5) << c.copied << " " << c.pasteType;
    }
    EXPECT_EQ(ClipboardText(), "<none>") << "a copy empties the clipboard first";
}

TEST_F(CObjectClipboardActionsTest, TextModeUsesTheParameterConverterBothWays) {
    Copy("source", "system::text");
    char* expected = nullptr;
    // The expected text is taken from the converter itself, so the test does not depend on how it
    // formats 0.25.
    source->GetInfo().GetValueToText()->ValueToText(0.25, expected);
    const std::unique_ptr<char[]> owned(expected);
    EXPECT_EQ(ClipboardText(), expected);
    EXPECT_TRUE(Paste("target", "system::text"));
    EXPECT_EQ(target->GetValue(), 0.25);
    EXPECT_TRUE(Paste("text", "system::text"));
    EXPECT_EQ(std::string(text->GetValue()), expected);

    Copy("text", "system::text");
    text->SetValue("not a number");
    Copy("text", "system::text");
    // The converter cannot read this text, so the paste shows an error and the target keeps the
    // 0.25 from the paste above.
    EXPECT_FALSE(Paste("target", "system::text"));
    EXPECT_EQ(target->GetValue(), 0.25);

    text->SetValue("/tmp/some file.txt");
    Copy("text", "system::filepath");
    // Emptied so that only the paste can bring the path back.
    text->SetValue("");
    EXPECT_TRUE(Paste("text", "system::filepath"));
    EXPECT_STREQ(text->GetValue(), "/tmp/some file.txt");
}

TEST_F(CObjectClipboardActionsTest, TheEnabledParameterFollowsTheClipboardOnlyWhenItChanges) {
    // The name is the action's id, "paste", followed by ".enabled". The parameter is added before
    // linking, which already writes to it.
    auto* enabled = model.AddParam("paste.enabled", 0.5);
    CPasteObjectActionFactory factory;
    auto action = CreateAndLink(
        factory,
        MakeAttributes({{"object_id", "target"}, {"applicative_type", "env"}, {"id", "paste"}}),
        model);
    ASSERT_TRUE(action.linked);
    EXPECT_EQ(model.timers.periods, std::vector<int>{500});
    // Linking sets the first state without waiting for a tick: the fixture emptied the clipboard,
    // so pasting is disabled.
    EXPECT_EQ(enabled->GetValue(), 0);
    // 0.5 is neither of the two states, so a write on the next tick would be seen.
    enabled->SetValue(0.5);
    model.timers.Tick();
    EXPECT_EQ(enabled->GetValue(), 0.5) << "the clipboard did not change";
    Copy("source", "env");
    model.timers.Tick();
    EXPECT_EQ(enabled->GetValue(), 1);
    // Unlinking must take the command off the timer, or a later tick would call an action that may
    // be gone.
    action.action->Unlink();
    EXPECT_TRUE(model.timers.commands.empty());
}

TEST_F(CObjectClipboardActionsTest, MutatedClipboardContentsPasteWhollyOrNotAtAll) {
    Copy("source", "env");
    System::IClipboard& clipboard = *System::GetClipboard();
    std::string format;
    {
        // The format name is read from the clipboard rather than written here, so mutated data can
        // be stored under the name the copy used.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(
            clipboard.CreateFormatsIterator());
        ASSERT_TRUE(formats);
        formats->First();
        ASSERT_FALSE(formats->IsEnd());
        format = formats->GetValue();
    }
    std::string stored;
    {
        std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(format.c_str()));
        ASSERT_TRUE(data);
        // Copied by size, so a null byte in the data would not cut it short.
        stored.assign(static_cast<const char*>(data->GetData()),
                      static_cast<std::size_t>(data->GetSize()));
    }
    CMutator mutator;
    int index = 0;
    for (CFuzzBudget budget(300); budget.Next(); ++index) {
        // Each round mutates the original data, not the previous result. Rounds 0, 50, 100 and so
        // on use 65536 opening brackets instead.
        std::string mutated = mutator.MutateRepeatedly(stored, 3);
        if (index % 50 == 0)
            mutated = std::string(1 << 16, '<');
        clipboard.Clear();
        if (!mutated.empty())
            clipboard.SetData(mutated.data(), static_cast<int>(mutated.size()), format.c_str());
        target->SetValue(0.5);
        // A mutation may still be valid and carry another value, so the target is checked only
        // when the paste reported an error.
        if (!Paste("target", "env")) {
            EXPECT_EQ(target->GetValue(), 0.5) << mutated;
        }
    }
}

} // namespace
} // namespace Tovik::Testing
