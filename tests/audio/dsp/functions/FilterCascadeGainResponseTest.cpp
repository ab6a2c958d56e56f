/*
 * Checks that a cascade's gain is the product of its second-order sections and an optional
 * first-order stage, and that it can be stored and read back. MakeCascade builds the cascade from
 * kSections, whose responses are multiplied directly as the reference. For storage, StoredSections
 * pulls the "biquads" object out of a written cascade, while DocumentWith builds documents whose
 * count may be missing or disagree with the entries. The last tests depend on how many sections
 * the target had before reading, because a rejected or missing count leaves that number in place.
 */
#include "audio/dsp/functions/FilterCascadeGainResponse.h"

#include "audio/dsp/functions/ResponseTestSupport.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/MemDataObject.h"
#include "support/AllocationCounter.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

using namespace Tovik::Audio::DSP::Functions;
using namespace Tovik::Audio::DSP::Functions::Testing;
using Tovik::Math::IFunction;
using Tovik::Serialization::CMemDataObject;
using Tovik::Serialization::IReadDataStream;
using Tovik::Serialization::IWriteDataStream;
using Tovik::Testing::CIncrementalView;

constexpr double kCascadeSampleRate = 44100.0;

// MakeCascade indexes this table directly, so its count must be from 0 to 3. The first
// coefficients, 0.2, 1.0 and 0.9, all differ, which lets the storage test recognise each section
// and its position.
const SSection kSections[] = {
    {0.2, 0.4, 0.2, 1.1, -0.4}, {1.0, -2.0, 1.0, 1.5, -0.7}, {0.9, 0.1, -0.3, -0.2, -0.1}};

// A cascade of the first count sections of kSections, with an odd stage when asked.
CFilterCascadeGainResponse MakeCascade(int count, bool odd) {
    CFilterCascadeGainResponse cascade;
    // The size must be set before the loop, which assigns to existing elements.
    cascade.GetSections().SetSize(count, false);
    for (int i = 0; i < count; ++i) {
        cascade.GetSections()[i] = MakeSection<CBiquadGain>(kSections[i], 1.0 / kCascadeSampleRate);
    }
    cascade.SetUseOddStage(odd);
    // The odd stage gets its coefficients even when it is switched off, so cascades with and
    // without it differ only in the flag.
    cascade.GetOddStage().SetCoefficients(0.5, 0.5, 0.3);
    cascade.GetOddStage().SetInverseSampleRate(1.0 / kCascadeSampleRate);
    return cascade;
}

// The stored cascade's "biquads" object as a memory data object of its own.
std::unique_ptr<CMemDataObject> StoredSections(const IReadDataStream& stored) {
    auto sections = std::make_unique<CMemDataObject>();
    CReader copy([&sections](const IReadDataStream& stream) {
        int count = 0;
        if (stream.ReadInt("filterCount", count))
            sections->WriteInt("filterCount", count);
        // Looks at more indices than the three sections that are stored, so a surplus entry such
        // as "filter3" would show up in the result.
        for (int i = 0; i < 8; ++i) {
            const std::string name = "filter" + std::to_string(i);
            CReader section([&](const IReadDataStream& child) {
                // Each section object is flattened to one number: its first input coefficient,
                // stored under the section's own name.
                double b0 = 0.0;
                child.ReadDouble("inputCoeff0", b0);
                return sections->WriteDouble(name.c_str(), b0);
            });
            stream.ReadObject(name.c_str(), section);
        }
        // Missing entries are not treated as an error here. They are simply absent from the copy,
        // and the caller's reads or HasValue checks reveal that.
        return true;
    });
    stored.ReadObject("biquads", copy);
    return sections;
}

TEST(FilterCascadeGainResponseTest, AnswersTheProductOfItsStages) {
    const CFilterCascadeGainResponse empty;
    // With no sections and no odd stage the product is empty, which gives a gain of 1 and not 0.
    EXPECT_EQ(empty.Evaluate(0.0), 1.0);
    EXPECT_EQ(empty.Evaluate(5000.0), 1.0);

    for (bool odd : {false, true}) {
        const CFilterCascadeGainResponse cascade = MakeCascade(3, odd);
        for (double f : {0.0, 300.0, 3000.0, 15000.0, 22050.0}) {
            // The reference starts from the odd stage or from 1. At 0 Hz the stage gives (0.5 +
            // 0.5) / (1 - 0.3), about 1.43, but the second section's inputs sum to 1 - 2 + 1 = 0,
            // so the whole product must vanish there.
            std::complex<double> h =
                odd ? Response({0.5, 0.5}, {0.3}, f, 1.0 / kCascadeSampleRate) : 1.0;
            for (const SSection& s : kSections)
                h *= Response(s, f, 1.0 / kCascadeSampleRate);
            EXPECT_NEAR(cascade.Evaluate(f), std::abs(h), 1e-9 * (1.0 + std::abs(h))) << f;
        }
    }
}

TEST(FilterCascadeGainResponseTest, EvaluatingNeverAllocates) {
    const CFilterCascadeGainResponse cascade = MakeCascade(3, true);
    Tovik::Testing::CAllocationCounter counter;
    double sum = 0.0;
    for (int f = 0; f < 24000; f += 250)
        sum += cascade.Evaluate(f);
    EXPECT_EQ(counter.GetCount(), 0u);
    // Gains cannot be negative, so a positive sum shows that the sweep did not answer 0
    // throughout.
    EXPECT_GT(sum, 0.0);
}

TEST(FilterCascadeGainResponseTest, StoresSectionsAsAVectorOfFilters) {
    const CFilterCascadeGainResponse source = MakeCascade(3, true);
    CMemDataObject stored;
    ASSERT_TRUE(source.Serialize(stored));
    const std::unique_ptr<CMemDataObject> sections = StoredSections(stored);
    int count = 0;
    ASSERT_TRUE(sections->ReadInt("filterCount", count));
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        double b0 = 0.0;
        EXPECT_TRUE(sections->ReadDouble(("filter" + std::to_string(i)).c_str(), b0));
        EXPECT_EQ(b0, kSections[i].b0);
    }
    EXPECT_FALSE(sections->HasValue("filter3"));
    // Starts as false, so the true expected below can only come from the stream.
    bool useOddStage = false;
    EXPECT_TRUE(stored.ReadBool("useOddStage", useOddStage));
    EXPECT_TRUE(useOddStage);

    // Read back into a cascade created by GUID, and into one that had more sections.
    std::unique_ptr<IFunction> created(static_cast<IFunction*>(Tovik::Runtime::CreateObject(
        CFilterCascadeGainResponse::ClassGUID, IFunction::InterfaceGUID)));
    ASSERT_NE(created, nullptr);
    CFilterCascadeGainResponse longer = MakeCascade(3, false);
    // Gives the target more sections than the document holds, so reading has to shrink it from 5
    // to 3.
    longer.GetSections().SetSize(5, false);
    for (IFunction* target : {created.get(), static_cast<IFunction*>(&longer)}) {
        ASSERT_TRUE(target->DeSerialize(stored));
        for (double f : {0.0, 1000.0, 20000.0})
            EXPECT_EQ(target->Evaluate(f), source.Evaluate(f));
    }
    // Checked separately because a default section has a gain of 1: if such sections were left
    // over, the curve comparison above would not notice them.
    EXPECT_EQ(longer.GetSections().GetSize(), 3);
    std::unique_ptr<IFunction> clone(source.Clone());
    EXPECT_EQ(clone->Evaluate(777.0), source.Evaluate(777.0));
}

// A document whose "biquads" holds the given count and one section entry per index below
// entries.
std::unique_ptr<CMemDataObject> DocumentWith(const int* count, int entries) {
    auto document = std::make_unique<CMemDataObject>();
    const CBiquadGain section;
    document->WriteObject("biquads", CWriter([&](IWriteDataStream& stream) {
                              // A null count leaves "filterCount" out while the section entries
                              // are still written, which is the document needed for the
                              // missing-count test.
                              if (count)
                                  stream.WriteInt("filterCount", *count);
                              for (int i = 0; i < entries; ++i)
                                  stream.WriteObject(("filter" + std::to_string(i)).c_str(),
                                                     section);
                              return true;
                          }));
    // The remaining entries are always written, so a failed read can be put down to the count or
    // the section entries.
    document->WriteBool("useOddStage", false);
    document->WriteObject("oddFilter", CMonoQuadGain());
    return document;
}

TEST(FilterCascadeGainResponseTest, StoredCountsAreChecked) {
    struct SCase {
        const char* name;
        int count;
        int entries;
        bool ok;
        int sections; // afterwards, from 2
    };
    // Counts outside the permitted range are rejected before the sections are resized, so the
    // original two remain. A count at the limit is accepted, but reading ends at the first missing
    // entry, "filter3", and the three sections read so far are kept.
    const SCase cases[] = {
        {"negative", -1, 0, false, 2},
        {"above the limit", CFilterCascadeGainResponse::kMaxSections + 1, 4, false, 2},
        {"huge", INT_MAX, 3, false, 2},
        {"at the limit with fewer entries", CFilterCascadeGainResponse::kMaxSections, 3, false, 3},
        {"matching", 4, 4, true, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFilterCascadeGainResponse cascade = MakeCascade(2, false);
        const std::unique_ptr<CMemDataObject> document = DocumentWith(&c.count, c.entries);
        // Started once the cascade and document exist, so it measures the read alone. The same
        // bound applies to a count of INT_MAX, so allocations must not grow with the number
        // claimed by the document.
        Tovik::Testing::CAllocationCounter counter;
        EXPECT_EQ(cascade.DeSerialize(*document), c.ok);
        EXPECT_LT(counter.GetCount(), 100u);
        EXPECT_EQ(cascade.GetSections().GetSize(), c.sections);
    }
}

TEST(FilterCascadeGainResponseTest, AMissingCountFailsOnACompleteStreamOnly) {
    const std::unique_ptr<CMemDataObject> document = DocumentWith(nullptr, 2);
    CFilterCascadeGainResponse complete = MakeCascade(2, true);
    EXPECT_FALSE(complete.DeSerialize(*document));
    EXPECT_EQ(complete.GetSections().GetSize(), 2);
    // The document's sections start with 1.0, so finding 0.2 here shows that the old section was
    // not overwritten when the count was missing.
    EXPECT_EQ(complete.GetSections()[0].GetB0(), kSections[0].b0);

    // An incremental stream reads the sections of the current size in place.
    CFilterCascadeGainResponse incremental = MakeCascade(2, true);
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(*document)));
    EXPECT_EQ(incremental.GetSections().GetSize(), 2);
    EXPECT_EQ(incremental.GetSections()[1].GetB0(), 1.0);
    // The cascade was built with the odd stage on, so false shows that the flag was read from the
    // document.
    EXPECT_FALSE(incremental.GetUseOddStage());

    CMemDataObject empty;
    CFilterCascadeGainResponse unchanged = MakeCascade(2, true);
    EXPECT_TRUE(unchanged.DeSerialize(CIncrementalView(empty)));
    EXPECT_TRUE(unchanged.GetUseOddStage());
    // The same object is used for both reads, and the order matters: the incremental read must
    // leave the flag on before the complete one fails and resets it to false.
    EXPECT_FALSE(unchanged.DeSerialize(empty));
    EXPECT_FALSE(unchanged.GetUseOddStage());
}

} // namespace
