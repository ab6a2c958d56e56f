// Every tree the formula builders accept can be saved in an XML document and read back, also
// from deep inside a document; the writers refuse what the reader could not read.

#include "math/formula/FormulaBuilder.h"
#include "serialization/TypeSerializer.h"
#include "serialization/xml/XmlDataObject.h"

#include "FormulaBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using Tovik::Serialization::CTypeSerializer;
using Tovik::Serialization::CXmlBaseDataObject;
using Tovik::Serialization::CXmlDataObject;
using Tovik::Serialization::IDeSerialize;
using Tovik::Serialization::IReadDataStream;
using Tovik::Serialization::ISerialize;
using Tovik::Serialization::IWriteDataStream;
using Tovik::Serialization::TRuntimeDeSerializer;

namespace Tovik::Math {

namespace {

// Writes and reads the stream `levels` objects further down.
class CNested : public virtual ISerialize, public virtual IDeSerialize {
public:
    CNested(int levels, std::function<bool(IWriteDataStream&)> write,
            std::function<bool(const IReadDataStream&)> read)
        : m_levels(levels)
        , m_write(std::move(write))
        , m_read(std::move(read)) {}

    bool Serialize(IWriteDataStream& stream) const override {
        if (m_levels == 0)
            return m_write(stream);
        return stream.WriteObject("n", CNested(m_levels - 1, m_write, m_read));
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        if (m_levels == 0)
            return m_read(stream);
        CNested next(m_levels - 1, m_write, m_read);
        return stream.ReadObject("n", next);
    }

private:
    int m_levels;
    std::function<bool(IWriteDataStream&)> m_write;
    std::function<bool(const IReadDataStream&)> m_read;
};

// Stores the object as a typed pointer in an element at the given depth (the root is at 1),
// prints the document, parses the text and reads the object back. Null when any step fails.
template <class T>
std::unique_ptr<T> StoredAndRead(const T& object, int mode, int depth) {
    CXmlDataObject document("Preset", mode);
    T* read = nullptr;
    CNested nested(
        depth - 1,
        [&](IWriteDataStream& s) { return s.WriteObject("f", CTypeSerializer(&object)); },
        [&](const IReadDataStream& s) {
            TRuntimeDeSerializer<T> reader(&read);
            return s.ReadObject("f", reader);
        });
    if (!nested.Serialize(document))
        return nullptr;
    char* text = nullptr;
    document.ToString(text);
    CXmlDataObject parsed("Other", mode);
    const bool parsedOk = parsed.Parse(text);
    delete[] text;
    if (!parsedOk || !nested.DeSerialize(parsed)) {
        delete read;
        return nullptr;
    }
    return std::unique_ptr<T>(read);
}

std::string Repeat(int count, const std::string& text) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

constexpr int kModes[] = {CXmlBaseDataObject::kAttributeMode, CXmlBaseDataObject::kElementMode,
                          CXmlBaseDataObject::kTypedMode};

} // namespace

// A deep formula used to build, and then its document no longer loaded.
TEST(FormulaStorage, TheLongChainOfTheReportIsRefusedByTheBuilder) {
    const std::string formula = "x" + Repeat(49, "+1");
    EXPECT_EQ(std::unique_ptr<IFunction>(CreateFunctionFromFormula(formula.c_str(), "x")), nullptr);
    // Short enough for the bound, it builds and round-trips.
    const std::string shorter = "x" + Repeat(CFunctionFormulaBuilder::kMaxNodeDepth - 1, "+1");
    const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(shorter.c_str(), "x"));
    ASSERT_NE(curve, nullptr);
    for (int mode : kModes) {
        const auto read = StoredAndRead(*curve, mode, 1);
        ASSERT_NE(read, nullptr) << "mode " << mode;
        EXPECT_EQ(read->Evaluate(2), 2 + CFunctionFormulaBuilder::kMaxNodeDepth - 1);
    }
}

// The deepest tree of each kind of node, written 24 levels down (room for the model state and
// groups around a preset's curve) in every mode, reads back and evaluates the same.
TEST(FormulaStorage, TheDeepestTreesTheBuildersAcceptAreStorableDeepInADocument) {
    constexpr int kLimit = CConstantFormulaBuilder::kMaxNodeDepth;
    constexpr int kDepth = 24;
    // Each text nests kLimit nodes: kLimit - 1 inner nodes around one leaf.
    const std::string leaf = "0.5";
    const std::string shapes[] = {
        leaf + Repeat(kLimit - 1, "+1"),
        Repeat(kLimit - 1, "sqrt(") + leaf + std::string(kLimit - 1, ')'),
        Repeat(kLimit - 1, "-(") + leaf + std::string(kLimit - 1, ')'),
        Repeat(kLimit - 1, "if(1,") + leaf + Repeat(kLimit - 1, ",3)"),
        Repeat(kLimit - 1, "min(1,") + leaf + std::string(kLimit - 1, ')'),
    };
    for (const std::string& shape : shapes) {
        SCOPED_TRACE(shape);
        const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(shape.c_str()));
        const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(shape.c_str(), "x"));
        const std::unique_ptr<IBinaryFunction> surface =
            CBinaryFunctionFormulaBuilder("x", "y").Build(shape.c_str());
        ASSERT_NE(constant, nullptr);
        ASSERT_NE(curve, nullptr);
        ASSERT_NE(surface, nullptr);
        for (int mode : kModes) {
            SCOPED_TRACE(mode);
            const auto readConstant = StoredAndRead(*constant, mode, kDepth);
            const auto readCurve = StoredAndRead(*curve, mode, kDepth);
            const auto readSurface = StoredAndRead(*surface, mode, kDepth);
            ASSERT_NE(readConstant, nullptr);
            ASSERT_NE(readCurve, nullptr);
            ASSERT_NE(readSurface, nullptr);
            EXPECT_EQ(readConstant->GetValue(), constant->GetValue());
            EXPECT_EQ(readCurve->Evaluate(3), curve->Evaluate(3));
            EXPECT_EQ(readSurface->Evaluate(3, 4), surface->Evaluate(3, 4));
        }
    }
    // One node more fails the build.
    EXPECT_EQ(std::unique_ptr<IFunction>(
                  CreateFunctionFromFormula((leaf + Repeat(kLimit, "+1")).c_str(), "x")),
              nullptr);
}

// Deeper than the reader goes, the write fails and says so; the document stays readable.
TEST(FormulaStorage, ATreeTooDeepForItsPlaceIsRefusedAndTheDocumentStaysReadable) {
    const std::string shape = Repeat(CFunctionFormulaBuilder::kMaxNodeDepth - 1, "sqrt(") + "x" +
                              std::string(CFunctionFormulaBuilder::kMaxNodeDepth - 1, ')');
    const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(shape.c_str(), "x"));
    ASSERT_NE(curve, nullptr);
    for (int mode : kModes) {
        CXmlDataObject document("Preset", mode);
        document.WriteInt("kept", 7);
        CNested nested(
            60,
            [&](IWriteDataStream& s) { return s.WriteObject("f", CTypeSerializer(curve.get())); },
            [](const IReadDataStream&) { return true; });
        EXPECT_FALSE(nested.Serialize(document)) << "mode " << mode;
        char* text = nullptr;
        document.ToString(text);
        CXmlDataObject parsed("Other", mode);
        EXPECT_TRUE(parsed.Parse(text)) << "mode " << mode;
        delete[] text;
        int kept = 0;
        EXPECT_TRUE(parsed.ReadInt("kept", kept));
        EXPECT_EQ(kept, 7);
    }
}

} // namespace Tovik::Math
