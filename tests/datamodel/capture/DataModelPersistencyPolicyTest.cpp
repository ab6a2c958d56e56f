/*
 * Checks when objects and their metadata items are saved and loaded, against a table of contexts
 * and metadata. Each SDecision row becomes a CPolicyCase, which turns it into the inputs the
 * policy takes: stream attributes, object description and metadata. The shared default policy is
 * then asked about the object and about single items. The rows show two separate rules: persistent
 * and persistence_context decide over saving and loading alike, while locked stops only the
 * loading, and only where the lock context matches. The last test covers the matching of a context
 * against a list by itself.
 */
#include "datamodel/capture/DataModelPersistencyPolicy.h"

#include "datamodel/capture/MetadataTestSupport.h"
#include "datamodel/info/ObjectInfo.h"

#include "core/text/NamedAttributes.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace Tovik::DataModel {
namespace {

using Testing::CTestMetadata;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A stream's context: no attributes at all, attributes without "ApplicativeContext", or a name.
struct SContext {
    // False gives the policy a null stream, which is a different input from attributes that lack
    // the context name.
    bool hasAttributes;
    const char* name;
};
constexpr SContext NoAttributes{false, nullptr};
constexpr SContext NoContext{true, nullptr};
constexpr SContext In(const char* name) {
    return {true, name};
}

struct SDecision {
    const char* what;
    SContext context;
    CTestMetadata metadata;
    bool save;
    bool load;
    // Depends on the context and the lock context, not on whether the object is locked: the
    // persistent 0.5 row has no locked item and still expects false in Preset.
    bool keepLockedItem; // "locked" written into and read from the ".meta" entry
};

class CPolicyCase {
public:
    // m_info is given the address of the row's metadata, so the row must stay alive as long as
    // this object. In the loop below it does, as cases outlives each object.
    explicit CPolicyCase(const SDecision& c)
        : m_info("object", nullptr, &c.metadata) {
        if (c.context.name)
            m_attributes.SetAttribute("ApplicativeContext", c.context.name);
        // Points into this object itself, so a copy of the object would still refer to the
        // original's attributes.
        if (c.context.hasAttributes)
            m_stream = &m_attributes;
    }

    const Containers::IConstNamedAttributes* Stream() const { return m_stream; }
    const IConstObjectInfo* Info() const { return &m_info; }
    const Runtime::INamedObjectsFactory* Metadata() const { return m_info.GetObjectsFactory(); }

private:
    Containers::CNamedAttributes m_attributes;
    const Containers::IConstNamedAttributes* m_stream = nullptr;
    CObjectInfo m_info;
};

TEST(DataModelPersistencyPolicy, DecidesByContextAndMetadata) {
    // Without a lock_context the rows behave as if it named Preset but not Undo: a locked object
    // is saved in a preset but not loaded from it. A lock_context of Init moves that to Init, and
    // Preset then loads it. The two flags treat fractions differently: persistent 0.5 still saves,
    // whereas locked 0.5 does not lock. A value of the wrong type, such as the text 0 for
    // persistent, has no effect.
    const SDecision cases[] = {
        {"plain object, no attributes", NoAttributes, {}, true, true, true},
        {"locked, no attributes", NoAttributes, {{"locked", 1.0}}, true, true, true},
        {"locked, no context attribute", NoContext, {{"locked", 1.0}}, true, true, true},
        {"not persistent", NoAttributes, {{"persistent", 0.0}}, false, false, true},
        {"persistent 0.5", In("Preset"), {{"persistent", 0.5}}, true, true, false},
        {"persistent NaN counts as 0", NoAttributes, {{"persistent", NaN}}, false, false, true},
        {"persistent given as text", In("Preset"), {{"persistent", "0"}}, true, true, false},
        {"locked in a preset", In("Preset"), {{"locked", 1.0}}, true, false, false},
        {"locked in an undo step", In("Undo"), {{"locked", 1.0}}, true, true, true},
        {"locked 0.5 in a preset", In("Preset"), {{"locked", 0.5}}, true, true, false},
        {"locked NaN counts as 1", In("Preset"), {{"locked", NaN}}, true, false, false},
        {"lock context Init, preset",
         In("Preset"),
         {{"locked", 1.0}, {"lock_context", "Init"}},
         true,
         true,
         true},
        {"lock context Init, Init",
         In("Init"),
         {{"locked", 1.0}, {"lock_context", "Init"}},
         true,
         false,
         false},
        {"not persistent beats unlocked",
         In("Init"),
         {{"persistent", 0.0}, {"locked", 0.0}},
         false,
         false,
         true},
        {"-Preset in Init", In("Init"), {{"persistence_context", "-Preset"}}, true, true, true},
        {"-Preset in Preset",
         In("Preset"),
         {{"persistence_context", "-Preset"}},
         false,
         false,
         false},
        {"-Preset without context",
         NoContext,
         {{"persistence_context", "-Preset"}},
         true,
         true,
         true},
        {"Preset;Init in Init",
         In("Init"),
         {{"persistence_context", "Preset;Init"}},
         true,
         true,
         true},
        {"Preset;Init in Preset",
         In("Preset"),
         {{"persistence_context", "Preset;Init"}},
         true,
         true,
         false},
        {"Preset;Init in Ini",
         In("Ini"),
         {{"persistence_context", "Preset;Init"}},
         false,
         false,
         true},
        {"Preset;Init in nit",
         In("nit"),
         {{"persistence_context", "Preset;Init"}},
         false,
         false,
         true},
        {"+Preset in Preset",
         In("Preset"),
         {{"persistence_context", "+Preset"}},
         true,
         true,
         false},
        {"empty list", In("Preset"), {{"persistence_context", ""}}, false, false, false},
        {"list given as number", In("Undo"), {{"persistence_context", 0.0}}, true, true, true},
        {"lone minus", In("Undo"), {{"persistence_context", "-"}}, true, true, true},
        {"persistence context keeps a locked object out",
         In("Preset"),
         {{"persistence_context", "Init"}, {"locked", 1.0}},
         false,
         false,
         false},
    };
    const auto* policy = CDataModelPersistencyPolicy::GetDefault();
    for (const SDecision& c : cases) {
        const CPolicyCase object(c);
        EXPECT_EQ(policy->ShouldSaveObject(object.Stream(), object.Info()), c.save) << c.what;
        EXPECT_EQ(policy->ShouldLoadObject(object.Stream(), object.Info()), c.load) << c.what;
        EXPECT_EQ(policy->ShouldSaveMetadata(object.Stream(), object.Metadata(), "locked"),
                  c.keepLockedItem)
            << c.what;
        EXPECT_EQ(policy->ShouldLoadMetadata(object.Stream(), object.Metadata(), "locked"),
                  c.keepLockedItem)
            << c.what;
        // The items persistent and lock_context are kept whatever the row says, even where locked
        // is held back or the object itself is not saved.
        EXPECT_TRUE(policy->ShouldSaveMetadata(object.Stream(), object.Metadata(), "persistent"))
            << c.what;
        EXPECT_TRUE(policy->ShouldLoadMetadata(object.Stream(), object.Metadata(), "lock_context"))
            << c.what;
    }
}

TEST(DataModelPersistencyPolicy, MissingDescriptionOrMetadataIsPersistent) {
    Containers::CNamedAttributes preset;
    preset.SetAttribute("ApplicativeContext", "Preset");
    const CObjectInfo withoutMetadata("object");
    const auto* policy = CDataModelPersistencyPolicy::GetDefault();
    // The casts give both list elements one type; a bare nullptr next to an attributes pointer
    // would leave the loop's initializer list without a deducible type.
    for (const Containers::IConstNamedAttributes* stream :
         {static_cast<const Containers::IConstNamedAttributes*>(nullptr),
          static_cast<const Containers::IConstNamedAttributes*>(&preset)}) {
        EXPECT_TRUE(policy->ShouldSaveObject(stream, nullptr));
        EXPECT_TRUE(policy->ShouldLoadObject(stream, nullptr));
        EXPECT_TRUE(policy->ShouldSaveObject(stream, &withoutMetadata));
        EXPECT_TRUE(policy->ShouldLoadObject(stream, &withoutMetadata));
    }
    // Without metadata the default lock context still keeps "locked" out of presets.
    EXPECT_FALSE(policy->ShouldSaveMetadata(&preset, nullptr, "locked"));
    // No attributes means no context that could match the lock context, so the item is kept.
    EXPECT_TRUE(policy->ShouldSaveMetadata(nullptr, nullptr, "locked"));
    EXPECT_TRUE(policy->ShouldSaveMetadata(&preset, nullptr, nullptr));
}

TEST(DataModelPersistencyPolicy, ContextWordsAreWholeNamesBetweenSeparators) {
    struct SMatch {
        const char* context;
        const char* contextList;
        bool matches;
    };
    // A leading minus inverts the answer and a leading plus changes nothing, but only the first
    // character is a sign. So +-Preset looks for a context called -Preset and fails, and -+Preset
    // does not find +Preset and inverts that to true. An empty context does not match the empty
    // piece after the semicolon in "Preset;", and case counts.
    const SMatch cases[] = {
        {"Init", "Initial;Init", true}, // the first occurrence is part of a longer name
        {"Init", "Initial;xInit", false}, {"Init", "A;Init;B", true}, {"preset", "Preset", false},
        {"", "Preset;", false},           {"", "-Preset", true},      {"Preset", "+-Preset", false},
        {"Preset", "-+Preset", true},     {nullptr, "Preset", false}, {"Preset", nullptr, false},
    };
    for (const SMatch& c : cases)
        EXPECT_EQ(CDataModelPersistencyPolicy::ContextMatches(c.context, c.contextList), c.matches)
            << (c.context ? c.context : "(null)") << " in "
            << (c.contextList ? c.contextList : "(null)");
}

} // namespace
} // namespace Tovik::DataModel
