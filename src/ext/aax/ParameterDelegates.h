#pragma once

#include "aax/Parameter.h"
#include "core/CharString.h"

#include <memory>

namespace Tovik::DataModel::Objects {
class IConstParamInfo;
class IParamValueToText;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Audio::Plugin {
class IMIDICCSetting;
} // namespace Tovik::Audio::Plugin

namespace TovikExt::AAXPlugin {

class CAAXPluginParamAdapter;

// The framework side of one host parameter: the parameter's description and the control setting
// (value range and response curve) through which the host's normalized values move it. Both
// belong to the plug-in instance and outlive every host parameter made over them.
struct SAAXFrameworkParam {
    const Tovik::DataModel::Objects::IConstParamInfo& info;
    const Tovik::Audio::Plugin::IMIDICCSetting& automation;
};

// Range, stepping and normalisation of a host parameter, taken from its framework parameter:
// the range and type from the adapter's description, the normalized values through the
// parameter's position mapper and the automation setting's range and curve. Copyable; holds
// references only (the adapter and the framework parameter outlive it).
//
// Any thread that reads the parameter; allocation-free.
class CAAXCustomTaperDelegate final : public AAX_ITaperDelegate<double> {
public:
    CAAXCustomTaperDelegate(const CAAXPluginParamAdapter& adapter,
                            const SAAXFrameworkParam& parameter)
        : m_adapter(adapter)
        , m_parameter(parameter) {}

    CAAXCustomTaperDelegate* Clone() const override { return new CAAXCustomTaperDelegate(*this); }
    double Maximum() const override;
    double Minimum() const override;
    // Snapped to what the parameter type holds; not limited to the range.
    double Constrain(double value) const override;
    // Kept to 14 significant digits: a value with no more, set through its normalized value,
    // comes back as it was given.
    double NormalizedToReal(double normalizedValue) const override;
    // Always within [0, 1].
    double RealToNormalized(double realValue) const override;

private:
    const CAAXPluginParamAdapter& m_adapter;
    SAAXFrameworkParam m_parameter;
};

// Value texts of a host parameter: the framework converter's text followed by a blank and the
// unit; typed text goes to the converter whole (a unit in it is not taken off first). Owns a
// clone of the converter (none: no text at all); copies clone it again.
//
// Any thread, as long as nobody changes the converter's settings; allocates.
class CAAXPluginDisplayDelegate final : public AAX_IDisplayDelegate<double> {
public:
    // The converter is cloned; null gives a delegate that writes nothing.
    CAAXPluginDisplayDelegate(const Tovik::DataModel::Objects::IParamValueToText* converter,
                              const char* unit);
    CAAXPluginDisplayDelegate(const CAAXPluginDisplayDelegate& other);
    CAAXPluginDisplayDelegate& operator=(const CAAXPluginDisplayDelegate&) = delete;
    ~CAAXPluginDisplayDelegate() override;

    CAAXPluginDisplayDelegate* Clone() const override {
        return new CAAXPluginDisplayDelegate(*this);
    }
    // Without converter or text: true, and nothing is written.
    bool ValueToText(double value, AAX_CString* text) const override;
    // The full text shortened to maxChars characters.
    bool ValueToText(double value, std::int32_t maxChars, AAX_CString* text) const override;
    // The converter's answer; false without converter or value.
    bool TextToValue(const AAX_CString& text, double* value) const override;

private:
    std::unique_ptr<Tovik::DataModel::Objects::IParamValueToText> m_converter;
    Tovik::Core::CCharString m_unit;
};

} // namespace TovikExt::AAXPlugin
