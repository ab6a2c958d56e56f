/*
 * Multiplies the gains of a filter's stages and stores the stages as one object. Writing and
 * reading use the same three entries, with CSectionsReader between the stream and the vector
 * reader to check the count first. Reading goes straight into the members and continues after a
 * failed entry, so a failed read can still change some of them.
 */
#include "audio/dsp/functions/FilterCascadeGainResponse.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"

namespace Tovik::Audio::DSP::Functions {

namespace {

constexpr const char* kSectionItemName = "filter";

// Reads the sections in the framework's vector form after checking the stored count: the vector
// reader refuses negative counts and creates no more sections than the stream holds, and a count
// above the limit is refused here before any section is touched.
class CSectionsReader : public virtual Serialization::IDeSerialize {
public:
    explicit CSectionsReader(CFilterCascadeGainResponse::CSections& sections)
        : m_sections(sections) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // A count of 1024 passes and 1025 is refused. If the count cannot be read, the vector
        // reader decides the outcome.
        int count = 0;
        if (stream.ReadInt("filterCount", count) &&
            (count < 0 || count > CFilterCascadeGainResponse::kMaxSections)) {
            return false;
        }
        Serialization::TVectorDeSerializer<CFilterCascadeGainResponse::CSections> reader(
            m_sections, kSectionItemName);
        return reader.DeSerialize(stream);
    }

private:
    CFilterCascadeGainResponse::CSections& m_sections;
};

} // namespace

double CFilterCascadeGainResponse::Evaluate(double frequency) const {
    // An unused odd stage must be skipped, not evaluated: its default coefficients give a gain of
    // 0, which would zero the whole product.
    double gain = m_useOddStage ? m_oddStage.Evaluate(frequency) : 1.0;
    for (int i = 0; i < m_sections.GetSize(); ++i) {
        gain *= m_sections[i].Evaluate(frequency);
    }
    return gain;
}

Math::IFunction* CFilterCascadeGainResponse::Clone() const {
    return new CFilterCascadeGainResponse(*this);
}

bool CFilterCascadeGainResponse::Serialize(Serialization::IWriteDataStream& stream) const {
    const Serialization::TVectorSerializer<CSections> sections(m_sections, kSectionItemName);
    bool ok = stream.WriteObject("biquads", sections);
    // The call stands left of && so that it runs even after an earlier failure; swapped, one
    // failed entry would suppress the later ones.
    ok = stream.WriteBool("useOddStage", m_useOddStage) && ok;
    ok = stream.WriteObject("oddFilter", m_oddStage) && ok;
    return ok;
}

bool CFilterCascadeGainResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
    CSectionsReader sections(m_sections);
    bool ok = stream.ReadObject("biquads", sections);
    // A missing switch turns the odd stage off on a complete stream, while an incremental stream
    // keeps the current setting.
    if (!stream.ReadBool("useOddStage", m_useOddStage)) {
        ok = false;
        if (!stream.IsIncremental()) {
            m_useOddStage = false;
        }
    }
    ok = stream.ReadObject("oddFilter", m_oddStage) && ok;
    return ok || stream.IsIncremental();
}

} // namespace Tovik::Audio::DSP::Functions

template class Tovik::Runtime::TStaticFactory<
    Tovik::Audio::DSP::Functions::CFilterCascadeGainResponse, Tovik::Math::IFunction>;
