/*
 * Answers the host's questions about a parameter through the framework's own functions. The taper
 * delegate takes the limits from the adapter's description and maps normalized values through the
 * framework parameter, rounding only on the way to real values. The display delegate builds a text
 * from its converter clone and the unit, and its length-limited form starts from that full text.
 */
#include "ext/aax/ParameterDelegates.h"

#include "audio/dsp/HostGlue.h"
#include "core/text/TextShaping.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/ValueRounding.h"
#include "datamodel/info/ValueTexts.h"
#include "ext/aax/PluginParamAdapter.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace TovikExt::AAXPlugin {

using Tovik::DataModel::Objects::IParamValueToText;

namespace {

// Significant digits of a real value the host's normalized value gives.
constexpr int kRealValueDigits = 14;

// A host sets a value the user typed as its normalized value, and the mapping there and back
// rounds on both ways: "333.3" would come back as 333.30000000000018, "400" as
// 399.99999999999994 (a logarithmic range has no normalized value for most such numbers). The
// value is kept to 14 significant digits, which drops that noise and leaves the range its
// resolution. Allocation-free.
double WithoutRoundingNoise(double value) {
    // Zero and non-finite values have no digits to drop and go back unchanged.
    if (!std::isfinite(value) || value == 0.0)
        return value;
    // At most 21 characters are written (sign, 14 digits, point, an exponent such as e-308), so
    // the array has room to spare.
    char text[32];
    // The precision counts the digits after the point and one stands before it, hence the minus 1:
    // 399.99999999999994 is written as 4.0000000000000e+02 and read back as 400.
    const auto written = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::scientific, kRealValueDigits - 1);
    double rounded = value;
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, rounded);
    return rounded;
}

} // namespace

double CAAXCustomTaperDelegate::Maximum() const {
    return m_adapter.GetInfo().GetMax();
}

double CAAXCustomTaperDelegate::Minimum() const {
    return m_adapter.GetInfo().GetMin();
}

double CAAXCustomTaperDelegate::Constrain(double value) const {
    const auto& info = m_adapter.GetInfo();
    return Tovik::DataModel::Objects::QuantizeParamValue(value, info.GetMin(), info.GetMax(),
                                                         info.GetType());
}

double CAAXCustomTaperDelegate::NormalizedToReal(double normalizedValue) const {
    return WithoutRoundingNoise(Tovik::Audio::DSP::NormalizedToParamValue(
        m_parameter.info, m_parameter.automation, normalizedValue));
}

double CAAXCustomTaperDelegate::RealToNormalized(double realValue) const {
    return Tovik::Audio::DSP::ParamValueToNormalized(m_parameter.info, m_parameter.automation,
                                                     realValue);
}

CAAXPluginDisplayDelegate::CAAXPluginDisplayDelegate(const IParamValueToText* converter,
                                                     const char* unit)
    : m_converter(converter ? converter->Clone() : nullptr)
    , m_unit(unit) {}

CAAXPluginDisplayDelegate::CAAXPluginDisplayDelegate(const CAAXPluginDisplayDelegate& other)
    : AAX_IDisplayDelegate<double>()
    , m_converter(other.m_converter ? other.m_converter->Clone() : nullptr)
    , m_unit(other.m_unit) {}

// Defined here because the header only forward-declares the converter, and unique_ptr needs its
// complete type to delete it.
CAAXPluginDisplayDelegate::~CAAXPluginDisplayDelegate() = default;

bool CAAXPluginDisplayDelegate::ValueToText(double value, AAX_CString* text) const {
    if (!m_converter || !text)
        return true;
    char* converted = nullptr;
    m_converter->ValueToText(value, converted);
    // Takes over the converter's array at once, so it is freed even if one of the string
    // operations below throws. A null array counts as an empty text.
    const std::unique_ptr<char[]> owned(converted);
    *text = converted ? converted : "";
    if (Tovik::DataModel::UnitSeparatorLength(text->c_str(), m_unit) > 0)
        *text += ' ';
    *text += static_cast<const char*>(m_unit);
    return true;
}

bool CAAXPluginDisplayDelegate::ValueToText(double value, std::int32_t maxChars,
                                            AAX_CString* text) const {
    if (!m_converter || !text)
        return true;
    // The unit is already appended when the text is shortened, so it counts towards maxChars.
    ValueToText(value, text);
    const Tovik::Core::CCharString shortened =
        Tovik::Core::AbbreviateString(text->c_str(), maxChars, false);
    *text = static_cast<const char*>(shortened);
    return true;
}

bool CAAXPluginDisplayDelegate::TextToValue(const AAX_CString& text, double* value) const {
    return m_converter && value && m_converter->TextToValue(text.c_str(), *value);
}

} // namespace TovikExt::AAXPlugin
