#include "appengine/actions/PCADataPropertyValue.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"
#include "serialization/DataStream.h"

#include <Eigen/Core>

#include <bit>
#include <cstdint>
#include <vector>

namespace Tovik::AppEngine::ModelActions {

namespace {

constexpr const char* kVariablesCountEntry = "variables_count";
constexpr const char* kValuesCountEntry = "values_count";
constexpr const char* kBinaryDataEntry = "binary_data";

// The stored doubles are the machine's own bytes, defined as little-endian IEEE-754.
static_assert(std::endian::native == std::endian::little);

// A stored count, or the current one when an incremental stream leaves it out. False for a
// missing count elsewhere and for a count outside 0..max.
bool ReadCount(const Serialization::IReadDataStream& stream, const char* name, long long max,
               long long current, long long& count) {
    std::int64_t stored = 0;
    if (!stream.ReadInt64(name, stored)) {
        count = current;
        return stream.IsIncremental();
    }
    count = stored;
    return stored >= 0 && stored <= max;
}

} // namespace

CPCADataPropertyValue::CPCADataPropertyValue()
    : m_model(std::make_unique<Math::CPrincipalComponents>(0))
    , m_mapping(std::make_unique<Math::CPointSetMapping>(*m_model)) {}

CPCADataPropertyValue::CPCADataPropertyValue(const CPCADataPropertyValue& other)
    : m_model(std::make_unique<Math::CPrincipalComponents>(*other.m_model))
    , m_mapping(std::make_unique<Math::CPointSetMapping>(*m_model)) {
    m_mapping->Build();
}

CPCADataPropertyValue::~CPCADataPropertyValue() = default;

const void* CPCADataPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CPCADataPropertyValue::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CPCADataPropertyValue::Clone() const {
    return new CPCADataPropertyValue(*this);
}

bool CPCADataPropertyValue::IsEqual(const IDynamicPropertyValue& other) const {
    const auto* value =
        static_cast<const CPCADataPropertyValue*>(other.GetConstInterface(ClassGUID));
    if (!value)
        return false;
    if (value->m_model->GetVariablesCount() != m_model->GetVariablesCount())
        return false;
    const Eigen::MatrixXd& mine = m_model->GetSamples();
    const Eigen::MatrixXd& theirs = value->m_model->GetSamples();
    // Samples compare element by element (NaN against NaN counts as equal: neither is less or
    // greater), so a value read back from its stored form equals the original.
    return mine.rows() == theirs.rows() && mine.cols() == theirs.cols() &&
           !(mine.array() < theirs.array()).any() && !(mine.array() > theirs.array()).any();
}

bool CPCADataPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const {
    const Eigen::MatrixXd& samples = m_model->GetSamples();
    const std::int64_t variables = m_model->GetVariablesCount();
    const std::int64_t values = samples.rows();
    stream.WriteInt64(kVariablesCountEntry, variables);
    stream.WriteInt64(kValuesCountEntry, values);
    // The matrix is column-major: all samples of variable 0 first, as stored.
    stream.WriteData(kBinaryDataEntry, samples.data(),
                     static_cast<std::size_t>(samples.size()) * sizeof(double));
    return true;
}

bool CPCADataPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream) {
    Math::CPrincipalComponents& model = *m_model;
    const long long currentValues = model.GetSamples().rows();
    long long variables = 0;
    long long values = 0;
    bool ok = ReadCount(stream, kVariablesCountEntry, kMaxVariablesCount, model.GetVariablesCount(),
                        variables) &&
              ReadCount(stream, kValuesCountEntry, kMaxValuesCount, currentValues, values);

    // Both counts are bounded, so the byte count cannot overflow.
    const auto bytes = static_cast<std::size_t>(variables * values) * sizeof(double);
    std::size_t storedBytes = 0;
    const bool hasData = ok && stream.ReadDataIntoBuffer(kBinaryDataEntry, nullptr, storedBytes);
    std::vector<double> data;
    if (ok && !hasData) {
        // Nothing to read is right for an empty matrix; an incremental stream that leaves the
        // data out keeps the samples when their shape stays as it is.
        const bool unchanged = stream.IsIncremental() && variables == model.GetVariablesCount() &&
                               values == currentValues;
        if (bytes != 0 && unchanged)
            return true;
        ok = bytes == 0;
    } else if (ok) {
        // The stored size must prove the counts before anything is sized by them.
        ok = storedBytes == bytes;
        if (ok && bytes != 0) {
            data.resize(bytes / sizeof(double));
            std::size_t read = bytes;
            ok = stream.ReadDataIntoBuffer(kBinaryDataEntry, data.data(), read) && read == bytes;
        }
    }

    if (!ok)
        variables = values = 0;
    // The count first (it clears the model when it changes), then an explicit clear for the
    // same count, and only then the samples.
    model.SetVariablesCount(static_cast<int>(variables));
    model.Clear();
    if (ok && values > 0 && variables > 0)
        model.SetSamples(data.data(), values);
    Update();
    return ok;
}

void CPCADataPropertyValue::Update() {
    m_model->Compute();
    m_mapping = std::make_unique<Math::CPointSetMapping>(*m_model);
    m_mapping->Build();
}

} // namespace Tovik::AppEngine::ModelActions

template class Tovik::Runtime::TStaticFactory<Tovik::AppEngine::ModelActions::CPCADataPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
