/*
 * Checks how a dictionary entry is looked up by name and wanted interface, and what is logged when
 * that fails. Two paths are covered: the static GetTypedObject, which is given a dictionary, a log
 * and a kind word by its caller, and the member GetTypedObject of the application dictionary,
 * which uses the log set on it and a kind word fixed per interface. A recording log keeps the
 * messages so that whole sequences can be compared. A missing name and an existing object without
 * the interface both give null but produce different messages.
 */
#include "appengine/skin/AppObjectsDictionary.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/Forward.h"
#include "gui/Forward.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Tovik;
using Runtime::CDynamicObject;
using Runtime::CDynamicObjectsDictionary;
using Runtime::IConstDynamicObjectsDictionary;
using Runtime::IDynamicObject;
using Runtime::TTypeInfo;

namespace {

// One logged call. The defaulted comparison covers all three fields, so comparing two vectors of
// these checks the number, order, text, type and level of the messages at once.
struct SMessage {
    int type;
    std::string text;
    unsigned level;
    bool operator==(const SMessage&) const = default;
};

class CRecordingLog : public Core::IMessageLog {
public:
    // The text is copied into a std::string, so a record stays valid after the caller's buffer is
    // gone; a null text must not be passed.
    void LogMessage(int type, const char* text, unsigned level) override {
        messages.push_back({type, text, level});
    }
    std::vector<SMessage> messages;
};

// Stands in for a capture object, a widget or any other interface: lookups only hand pointers on.
struct CLookedUpPart {
    virtual ~CLookedUpPart() = default;
};

// A dictionary holding "knob", a dynamic object that answers one interface, under that
// interface's GUID.
template <class T>
class TOneObjectDictionary {
public:
    // The part is a member of this fixture and must not be deleted by the wrapper, hence the
    // false. The object itself is created with new and never deleted here; the true hands it to
    // the dictionary.
    TOneObjectDictionary() {
        auto* knob = new CDynamicObject;
        knob->AddInterface(new Core::TOwnership<CLookedUpPart>(&part, false),
                           TTypeInfo<T>::GetInstance().GetGUID());
        dictionary.AddObject("knob", knob, true);
    }
    // Declared before the dictionary on purpose of lifetime: members are destroyed in reverse
    // order, so the dictionary and the object in it go while the part they point to still exists.
    CLookedUpPart part;
    CDynamicObjectsDictionary dictionary;
};

// The application objects dictionary as the skin loader implements it: a dictionary with a log.
class CAppDictionary : public CDynamicObjectsDictionary,
                       public AppEngine::IConstAppObjectsDictionary {
public:
    // After the swap the parameter holds the former log, which is returned so that a caller can
    // put it back. The first call on a new dictionary returns null.
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override {
        std::swap(log, m_log);
        return log;
    }
    Core::IMessageLog* GetMessageLog() const override { return m_log; }

private:
    // Not owned: the log must outlive its use here, or be detached with SetMessageLog(nullptr).
    // Null means that there is nowhere to report to.
    Core::IMessageLog* m_log = nullptr;
};

} // namespace

TEST(TypedLookup, FindsTheWantedInterfaceSilently) {
    TOneObjectDictionary<DataModel::ICaptureParam> fixture;
    CRecordingLog log;
    // The part is not really an ICaptureParam, so the result is taken as a plain address and only
    // compared; calling through the typed pointer would be undefined.
    void* found = IConstDynamicObjectsDictionary::GetTypedObject<DataModel::ICaptureParam>(
        fixture.dictionary, "knob", &log, "parameter");
    EXPECT_EQ(found, &fixture.part);
    EXPECT_TRUE(log.messages.empty());
}

TEST(TypedLookup, ReportsAMissingIdentifierOnlyToAGivenLog) {
    TOneObjectDictionary<DataModel::ICaptureParam> fixture;
    // Without a log the failed lookup still returns null, and the null log must not be called.
    EXPECT_EQ(IConstDynamicObjectsDictionary::GetTypedObject<DataModel::ICaptureParam>(
                  fixture.dictionary, "fader", nullptr, "parameter"),
              nullptr);

    CRecordingLog log;
    EXPECT_EQ(IConstDynamicObjectsDictionary::GetTypedObject<DataModel::ICaptureParam>(
                  fixture.dictionary, "fader", &log, "parameter"),
              nullptr);
    // A null identifier is treated as unknown and printed as empty text, which is why the second
    // expected message starts with the colon.
    EXPECT_EQ(IConstDynamicObjectsDictionary::GetTypedObject<DataModel::ICaptureParam>(
                  fixture.dictionary, nullptr, &log, "parameter"),
              nullptr);
    EXPECT_EQ(log.messages,
              (std::vector<SMessage>{{0, "fader: Unknown identifier (object does not exist).", 0},
                                     {0, ": Unknown identifier (object does not exist).", 0}}));
}

TEST(TypedLookup, ReportsAnObjectWithoutTheInterfaceWithTheCallersKindWord) {
    TOneObjectDictionary<DataModel::ICaptureParam> fixture;
    CRecordingLog log;
    // The object exists but answers only ICaptureParam, so this is the "wrong object type" case.
    // The last argument goes into the message as it is: "writable parameter" gives "Unknown
    // writable parameter identifier".
    EXPECT_EQ(IConstDynamicObjectsDictionary::GetTypedObject<GUI::IWidget>(fixture.dictionary,
                                                                           "knob", &log, "object"),
              nullptr);
    EXPECT_EQ(IConstDynamicObjectsDictionary::GetTypedObject<DataModel::ICaptureString>(
                  fixture.dictionary, "knob", &log, "writable parameter"),
              nullptr);
    EXPECT_EQ(log.messages,
              (std::vector<SMessage>{
                  {0, "knob: Unknown object identifier (wrong object type).", 0},
                  {0, "knob: Unknown writable parameter identifier (wrong object type).", 0}}));
}

TEST(AppTypedLookup, NamesEachWantedInterfaceByItsKindWord) {
    CRecordingLog log;
    CAppDictionary dictionary;
    dictionary.SetMessageLog(&log);
    dictionary.AddObject("thing", new CDynamicObject, true); // answers no interface at all

    struct Row {
        const char* kind;
        std::function<void*()> lookUp;
    };
    // The typed null pointer only carries the type into the generic lambda, where T is recovered
    // from it; it is never dereferenced. Casting the result to void* gives every row the same
    // function signature. The inner lambda holds the dictionary by reference, so the rows must not
    // outlive it.
    auto row = [&](auto* typed, const char* kind) {
        using T = std::remove_pointer_t<decltype(typed)>;
        return Row{kind, [&dictionary] {
                       return static_cast<void*>(dictionary.GetTypedObject<T>("thing", true));
                   }};
    };
    const Row rows[] = {
        row(static_cast<DataModel::ICaptureSurface*>(nullptr), "surface"),
        row(static_cast<DataModel::ICaptureCustomProperty*>(nullptr), "custom property"),
        row(static_cast<DataModel::ICaptureCurve*>(nullptr), "curve"),
        row(static_cast<DataModel::ICaptureParam*>(nullptr), "parameter"),
        row(static_cast<DataModel::ICaptureString*>(nullptr), "string"),
        row(static_cast<DataModel::IConstCaptureSurface*>(nullptr), "read only surface"),
        row(static_cast<DataModel::IConstCaptureCustomProperty*>(nullptr),
            "read only custom property"),
        row(static_cast<DataModel::IConstCaptureCurve*>(nullptr), "read only curve"),
        row(static_cast<DataModel::IConstCaptureParam*>(nullptr), "read only parameter"),
        row(static_cast<DataModel::IConstCaptureString*>(nullptr), "read only string"),
        row(static_cast<DataModel::Objects::IConstAction*>(nullptr), "action"),
        row(static_cast<DataModel::IConstCollection*>(nullptr), "read only collection"),
        row(static_cast<Core::IEventProvider*>(nullptr), "event"),
        row(static_cast<AppEngine::ISkinModel*>(nullptr), "model"),
    };
    for (const auto& r : rows) {
        // Each row expects exactly one message, so those of the row before have to go first.
        log.messages.clear();
        EXPECT_EQ(r.lookUp(), nullptr) << r.kind;
        EXPECT_EQ(log.messages, (std::vector<SMessage>{{0,
                                                        std::string("thing: Unknown ") + r.kind +
                                                            " identifier (wrong object type).",
                                                        0}}));
    }
}

TEST(AppTypedLookup, TheDynamicObjectItselfIsTheEntry) {
    CRecordingLog log;
    CAppDictionary dictionary;
    dictionary.SetMessageLog(&log);
    auto* thing = new CDynamicObject; // does not answer the dynamic-object GUID itself
    dictionary.AddObject("thing", thing, true);

    // The object has no interface registered, so a query by GUID as for the other types would fail
    // here. Getting the object back without a message shows that the entry itself is the answer.
    EXPECT_EQ(dictionary.GetTypedObject<IDynamicObject>("thing", true), thing);
    EXPECT_TRUE(log.messages.empty());
    // The missing-name check still applies to this type, with the same message as for other
    // interfaces.
    EXPECT_EQ(dictionary.GetTypedObject<IDynamicObject>("other", true), nullptr);
    EXPECT_EQ(log.messages, (std::vector<SMessage>{
                                {0, "other: Unknown identifier (object does not exist).", 0}}));
}

TEST(AppTypedLookup, ReportsNothingWhenNotAskedToOrWithoutALog) {
    CRecordingLog log;
    CAppDictionary dictionary;
    dictionary.AddObject("thing", new CDynamicObject, true);

    // Reporting is requested but no log is set yet, so the request has no effect beyond the null
    // result.
    EXPECT_EQ(dictionary.GetTypedObject<DataModel::ICaptureParam>("missing", true), nullptr);
    EXPECT_EQ(dictionary.SetMessageLog(&log), nullptr);
    // Now a log is set but reporting is switched off per call; both kinds of failure, missing name
    // and missing interface, have to stay silent.
    EXPECT_EQ(dictionary.GetTypedObject<DataModel::ICaptureParam>("missing", false), nullptr);
    EXPECT_EQ(dictionary.GetTypedObject<DataModel::ICaptureParam>("thing", false), nullptr);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(dictionary.SetMessageLog(nullptr), &log);
}
