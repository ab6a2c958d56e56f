#include "ext/aax/PluginParameter.h"

#include "core/ScopedLock.h"
#include "core/text/TextShaping.h"
#include "datamodel/info/ParamInfo.h"
#include "ext/aax/PluginParamAdapter.h"

#include <climits>
#include <cmath>

namespace TovikExt::AAXPlugin {

namespace {

// The lengths of the shortened names: of the full name, then of the name alone.
constexpr std::int32_t kFullNameLength = 16;
constexpr std::int32_t kNameLengths[] = {8, 4};

constexpr int kRealType = 2;

AAX_CString Shortened(const Tovik::Core::CCharString& text, std::int32_t length) {
    return static_cast<const char*>(Tovik::Core::AbbreviateString(text, length, true));
}

} // namespace

std::int32_t StepsOfParameter(int type, double min, double max) {
    switch (type) {
    case 0:
    case 3:
        return 2;
    case 1: {
        // A range too wide (or not a number) to count takes the most steps the host can hold.
        const double steps = std::fabs(max - min) + 1.5;
        return steps < static_cast<double>(INT_MAX) ? static_cast<std::int32_t>(steps) : INT_MAX;
    }
    default:
        return 1024;
    }
}

CAAXPluginParameter::CAAXPluginParameter(CAAXPluginParamAdapter& adapter,
                                         const SAAXFrameworkParam& parameter, const char* prefix)
    : AAX_CParameter<double>(adapter.GetIdentifier(), "", adapter.GetInfo().GetDefault(),
                             CAAXCustomTaperDelegate(adapter, parameter),
                             CAAXPluginDisplayDelegate(adapter.GetInfo().GetValueToText(),
                                                       adapter.GetInfo().GetUnit()),
                             true)
    , m_adapter(&adapter) {
    const auto& info = adapter.GetInfo();
    SetNumberOfSteps(StepsOfParameter(info.GetType(), info.GetMin(), info.GetMax()));
    SetType(info.GetType() == kRealType ? AAX_eParameterType_Continuous
                                        : AAX_eParameterType_Discrete);
    SetDisplayName(info.GetName(), prefix);
    adapter.AttachParameter(this);
}

CAAXPluginParameter::~CAAXPluginParameter() {
    if (m_adapter && m_adapter->GetAAXParameter() == this)
        m_adapter->AttachParameter(nullptr);
}

void CAAXPluginParameter::SetNormalizedValue(double normalizedValue) {
    if (std::isnan(normalizedValue))
        return;
    AAX_CParameter<double>::SetNormalizedValue(normalizedValue);
    if (m_adapter) {
        m_adapter->OnHostValue(GetNormalizedValue());
        FollowAdapter(); // a stepped value keeps the step the plug-in took
    }
}

void CAAXPluginParameter::FollowAdapter() {
    // A value that already reads as the plug-in's keeps its bits: normalizing the real value
    // again may round, and a saved state would then not read back the same.
    if (m_adapter && GetValue() != m_adapter->GetValue())
        InitializeValue(m_adapter->GetValue());
}

void CAAXPluginParameter::SetNormalizedValueSilently(double normalizedValue) {
    AAX_IAutomationDelegate* automation = GetAutomationDelegate();
    SetAutomationDelegate(nullptr);
    SetNormalizedValue(normalizedValue);
    SetAutomationDelegate(automation);
}

AAX_CString CAAXPluginParameter::Name() const {
    Tovik::System::CScopedLock lock(m_lock);
    return AAX_CParameter<double>::Name();
}

AAX_CString CAAXPluginParameter::ShortenedName(std::int32_t length) const {
    Tovik::System::CScopedLock lock(m_lock);
    return AAX_CParameter<double>::ShortenedName(length);
}

void CAAXPluginParameter::SetDisplayName(const char* name, const char* prefix) {
    Tovik::System::CScopedLock lock(m_lock);
    Tovik::Core::CCharString full(prefix);
    full.Append(name);
    if (AAX_CParameter<double>::Name() == static_cast<const char*>(full))
        return;
    SetName(static_cast<const char*>(full));
    // The entries for the three lengths are the only shortened names: replacing them is
    // clearing and adding them again.
    if (m_hasShortenedNames)
        ClearShortenedNames();
    AddShortenedName(Shortened(full, kFullNameLength));
    const Tovik::Core::CCharString alone(name);
    for (const std::int32_t length : kNameLengths)
        AddShortenedName(Shortened(alone, length));
    m_hasShortenedNames = true;
}

} // namespace TovikExt::AAXPlugin
