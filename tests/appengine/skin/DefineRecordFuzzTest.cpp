/*
 * Damages the XML text of a few valid definitions at random and reads the result back until the
 * budget is used up. Texts that no longer parse as XML are skipped; the others go to a new
 * CDefineParser, whose definitions must still lead to an end. Refusing a record is as good an
 * outcome as accepting it, so both are only counted.
 */
#include "appengine/skin/reader/DefineParser.h"

#include "RecordingHandler.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/AllocationCounter.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik::AppEngine;
using namespace Tovik::Serialization;
using Tovik::AppEngine::Testing::MakeAttributes;
using Tovik::Testing::CFuzzBudget;
using Tovik::Testing::CMutator;

namespace {

// MY_TEXT builds on MY_KNOB, so the record holds a chain that damage can bend into a loop, and
// "a&b" puts an escaped character into the text.
std::string StoredDefinitions() {
    CDefineParser defines(nullptr);
    defines.Define("MY_KNOB", MakeAttributes({{"base_type", "KNOB"}, {"size", "10"}}));
    defines.Define("MY_TEXT", MakeAttributes({{"base_type", "MY_KNOB"}, {"font", "a&b"}}));
    defines.Define("MY_PANEL", MakeAttributes({{"base_type", "PANEL"}}));
    CXmlDataObject document("Defines", CXmlBaseDataObject::kAttributeMode);
    document.WriteObject("defines", defines);
    char* text = nullptr;
    document.ToString(text);
    const std::string stored = text;
    delete[] text;
    return stored;
}

} // namespace

// Stored definitions damaged at random (bytes, elements and entries) are read soundly: whatever
// is accepted forms definitions whose base types end, and the reading stays proportional to
// the record.
TEST(DefineRecordFuzz, DamagedRecordsNeverBreakTheReader) {
    const std::string stored = StoredDefinitions();
    CMutator mutator;
    int refused = 0;
    int parsed = 0;
    CFuzzBudget budget;
    while (budget.Next()) {
        const std::string damaged = mutator.MutateRepeatedly(stored, 3);
        CXmlDataObject document("Root", CXmlBaseDataObject::kAttributeMode);
        if (!document.Parse(damaged.c_str()))
            continue;
        ++parsed;
        CDefineParser defines(nullptr);
        bool read = false;
        std::size_t allocations = 0;
        {
            // Covers the reading alone, not the XML parsing before it.
            Tovik::Testing::CAllocationCounter counter;
            read = document.ReadObject("defines", defines);
            allocations = counter.GetCount();
        }
        refused += read ? 0 : 1;
        // The limit grows with the text: a damaged record of 400 bytes may cost fewer than 20000
        // allocations.
        EXPECT_LT(allocations, 50 * damaged.size()) << damaged;
        for (const char* tag : {"MY_KNOB", "MY_TEXT", "MY_PANEL", "KNOB", "PANEL"}) {
            const char* current = tag;
            int steps = 0;
            // Undamaged, MY_TEXT->MY_KNOB->KNOB takes two steps; a loop would run into the cap and
            // fail the check after it.
            while (defines.GetBaseType(current) && steps++ < 8) {
                current = defines.GetBaseType(current);
                EXPECT_STRNE(current, "") << damaged;
            }
            EXPECT_LT(steps, 8) << damaged;
        }
    }
    // The harness did reach the reader with damaged records, and many of them were refused.
    EXPECT_GT(parsed, budget.GetCount() / 4);
    EXPECT_GT(refused, parsed / 10);
}
