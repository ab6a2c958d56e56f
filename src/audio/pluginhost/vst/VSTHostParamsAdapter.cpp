/*
 * Presents a VST2 plug-in's parameters to the framework as values from 0 to 1.
 * CVSTHostParamsAdapter binds one adapter per index, and binding makes the adapter's info object
 * ask the plug-in for its texts. Values are not cached: each read goes to the plug-in. A host edit
 * is written to the plug-in and then reported through the host callback, and the OnPlugin methods
 * turn such reports into listener events. Text conversion tries the plug-in first and falls back
 * to percentages.
 */
#include "audio/pluginhost/vst/VSTHostParamsAdapter.h"

#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/vst/VSTCalls.h"

#include "core/runtime/ValueText.h"
#include "core/text/WideCharConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <utf8.h>

namespace Tovik::Audio::VSTHost {
namespace {

// The plug-in is told nothing of a text buffer's size; 256 bytes is what hosts give. One more byte
// past them stays 0, so a plug-in that fills all 256 is read to their end and no further.
constexpr std::size_t kVstParamTextSize = 256;
using CVstParamTextBuffer = std::array<char, kVstParamTextSize + 1>;

// Asks the plug-in for a parameter text into a fresh buffer.
CVstParamTextBuffer VstParamText(AEffect* effect, VstInt32 opcode, VstInt32 index) {
    CVstParamTextBuffer buffer{};
    VstDispatch(effect, opcode, index, 0, buffer.data());
    // The plug-in may have written onto the spare byte too, so the terminator is set again after
    // the call.
    buffer[kVstParamTextSize] = '\0';
    return buffer;
}

// The display extension's call (opcode effGetParamDisplay or effString2Parameter, travelling as
// the index of effVendorSpecific): handled when the plug-in answers at least the handled mark and
// leaves a text.
bool VstParamExtensionCall(AEffect* effect, VstInt32 opcode, VstInt32 index,
                           CVstParamTextBuffer& buffer, float opt) {
    const VstIntPtr answer =
        VstDispatch(effect, effVendorSpecific, opcode, index, buffer.data(), opt);
    buffer[kVstParamTextSize] = '\0';
    // The mark alone is not enough: with an empty buffer there is nothing to show or parse, and
    // the callers take their percentage path.
    return answer >= kVstExtensionHandled && buffer[0] != '\0';
}

// The percentage text of a value: whole numbers, '.' whatever the locale.
char* VstParamPercentText(double value) {
    char* text = nullptr;
    Core::ValueToText(value * 100.0, text, 1);
    return text;
}

} // namespace

Core::CCharString RepairPluginText(const char* text) {
    if (text == nullptr || *text == '\0')
        return Core::CCharString(text);
    const char* end = text + std::strlen(text);
    // Validity is tested before any conversion, because good UTF-8 read as Windows-1252 would be
    // garbled: the bytes C3 A9 (é) would turn into two characters. A lone E9 is not valid UTF-8,
    // so it goes on and comes out as C3 A9.
    if (utf8::is_valid(text, end))
        return Core::CCharString(text);
    std::string converted;
    System::CWideCharConverter converter;
    if (const char16_t* wide =
            converter.ToWide(System::CWideCharConverter::kWindows1252CodePage, text))
        if (const char* utf8 = converter.ToUTF8(wide))
            converted = utf8;
    // If either conversion step gave null, converted is still empty; that counts as valid, so the
    // result is an empty text.
    if (utf8::is_valid(converted.begin(), converted.end()))
        return Core::CCharString(converted.c_str());
    std::string replaced;
    utf8::replace_invalid(converted.begin(), converted.end(), std::back_inserter(replaced));
    return Core::CCharString(replaced.c_str());
}

// CVSTParamInfoAdapter -----------------------------------------------------------------------

CVSTParamInfoAdapter::CVSTParamInfoAdapter(CVSTHostParamAdapter* owner)
    : m_owner(owner) {}

// Reads the plug-in's label as the unit first, then tries the display extension with value 0. Only
// if that call is handled does the label stay and percentage parsing end; otherwise the unit
// becomes "%".
void CVSTParamInfoAdapter::Refresh() {
    AEffect* effect = m_owner->GetEffect();
    if (effect == nullptr)
        return;
    const VstInt32 index = m_owner->GetIndex();
    m_name = RepairPluginText(VstParamText(effect, effGetParamName, index).data());
    m_unit = RepairPluginText(VstParamText(effect, effGetParamLabel, index).data());
    if (m_displayExtension) {
        CVstParamTextBuffer buffer{};
        if (VstParamExtensionCall(effect, effGetParamDisplay, index, buffer, 0.0f)) {
            m_percentage = false;
            return;
        }
    }
    m_unit = "%";
}

// The returned pointer and text are the same buffer, owned by the caller and to be freed once.
// Both are null when no effect is bound. If the plug-in does not handle the extension call, the
// value is shown as a percentage.
char* CVSTParamInfoAdapter::ValueToText(double value, char*& text) const {
    text = nullptr;
    AEffect* effect = m_owner->GetEffect();
    if (effect == nullptr)
        return text;
    if (m_displayExtension) {
        CVstParamTextBuffer buffer{};
        if (VstParamExtensionCall(effect, effGetParamDisplay, m_owner->GetIndex(), buffer,
                                  static_cast<float>(value))) {
            text = RepairPluginText(buffer.data()).Duplicate();
            return text;
        }
    }
    text = VstParamPercentText(value);
    return text;
}

bool CVSTParamInfoAdapter::TextToValue(const char* text, double& value) const {
    AEffect* effect = m_owner->GetEffect();
    if (effect != nullptr && text != nullptr && m_displayExtension) {
        CVstParamTextBuffer buffer{};
        // strncpy adds no terminator when the text reaches the limit; the zero-filled buffer
        // provides it.
        std::strncpy(buffer.data(), text, kVstParamTextSize - 1);
        if (VstParamExtensionCall(effect, effString2Parameter, m_owner->GetIndex(), buffer, 0.0f)) {
            // The buffer works both ways: the typed text goes in, and the number is read from what
            // it holds after the call.
            value = std::strtod(buffer.data(), nullptr);
            return true;
        }
    }
    if (!m_percentage)
        return false;
    double parsed = 0.0;
    const bool read = Core::TextToValue(text, parsed, 2);
    // A typed 25 becomes 0.25. The value is assigned even when parsing failed, so callers must go
    // by the returned flag.
    value = parsed * 0.01;
    return read;
}

// The caller owns the clone, which still points to the same parameter adapter and so must not
// outlive it.
DataModel::Objects::IParamValueToText* CVSTParamInfoAdapter::Clone() const {
    return new CVSTParamInfoAdapter(m_owner);
}

// CVSTHostParamAdapter -----------------------------------------------------------------------

void CVSTHostParamAdapter::Bind(AEffect* effect, audioMasterCallback hostCallback, VstInt32 index) {
    m_effect = effect;
    m_hostCallback = hostCallback;
    m_index = index;
    // Refresh gets the effect and index back through the owner, so both must be set before this
    // call.
    m_info.Refresh();
    if (m_effect != nullptr)
        m_label = VstParamText(m_effect, effGetParamLabel, m_index).data();
}

double CVSTHostParamAdapter::GetValue() const {
    return static_cast<double>(VstGetParameter(m_effect, m_index));
}

void CVSTHostParamAdapter::SetValue(double value) {
    if (m_effect == nullptr)
        return;
    const float wanted = static_cast<float>(value);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN as the fallback marks an unreadable value, and then nothing is sent. Comparing as floats
    // matters: a double 0.1 differs from the plug-in's 0.1f widened to double, and would be sent
    // again although nothing changed.
    const float current = VstGetParameter(m_effect, m_index, nan);
    if (std::isnan(wanted) || std::isnan(current) || wanted == current)
        return;
    if (!VstSetParameter(m_effect, m_index, wanted))
        return;
    // Reached only once setParameter has returned, so a failed write neither lifts a refusal nor
    // reports a change.
    if (m_refusal != nullptr)
        m_refusal->OnUserChange();
    if (m_hostCallback != nullptr)
        m_hostCallback(m_effect, audioMasterAutomate, m_index, 0, nullptr, wanted);
}

void CVSTHostParamAdapter::SetValueFromProcessor(double value) {
    VstSetParameter(m_effect, m_index, static_cast<float>(value));
}

void CVSTHostParamAdapter::BeginCapture() {
    // The exchange lets only the first begin through. Gestures are not counted: after two begins a
    // single EndCapture ends the capture, and a further one does nothing.
    if (m_capturing.exchange(true))
        return;
    if (m_hostCallback != nullptr)
        m_hostCallback(m_effect, audioMasterBeginEdit, m_index, 0, nullptr, 0.0f);
}

void CVSTHostParamAdapter::EndCapture() {
    if (!m_capturing.exchange(false))
        return;
    if (m_hostCallback != nullptr)
        m_hostCallback(m_effect, audioMasterEndEdit, m_index, 0, nullptr, 0.0f);
}

char* CVSTHostParamAdapter::GetValueAsText() const {
    if (m_effect == nullptr)
        return VstParamPercentText(0.0);
    // A display of "-6.0" with the label "dB" gives "-6.0 dB". The label was stored unrepaired, so
    // the joined text is repaired once at the end. The caller owns the returned copy.
    const CVstParamTextBuffer display = VstParamText(m_effect, effGetParamDisplay, m_index);
    std::string text;
    if (display[0] != '\0') {
        text = display.data();
        if (!m_label.IsEmpty()) {
            text += ' ';
            text += static_cast<const char*>(m_label);
        }
    } else {
        char* percent = VstParamPercentText(GetValue());
        text = percent;
        delete[] percent;
    }
    return RepairPluginText(text.c_str()).Duplicate();
}

void CVSTHostParamAdapter::SetValueFromText(const char* text) {
    if (m_effect == nullptr || text == nullptr)
        return;
    // The plug-in may write into the text it is given: it gets a terminated copy of its own.
    CVstParamTextBuffer copy{};
    std::strncpy(copy.data(), text, kVstParamTextSize);
    // A nonzero answer means the plug-in took the text. Otherwise the original text is parsed, not
    // the copy, which the plug-in may have changed.
    if (VstDispatch(m_effect, effString2Parameter, m_index, 0, copy.data()) != 0)
        return;
    double parsed = 0.0;
    if (!Core::TextToValue(text, parsed, 2))
        return;
    // Typing 150 gives 1.5, which is cut to 1.0 before SetValue compares and sends it.
    SetValue(std::clamp(parsed * 0.01, m_info.GetMin(), m_info.GetMax()));
}

void CVSTHostParamAdapter::OnPluginAutomate() {
    m_valueChanged.Notify();
}

void CVSTHostParamAdapter::OnPluginBeginEdit() {
    // Notifies without testing the old flag: for the host's own gesture BeginCapture has already
    // set it, and a test would swallow the event. OnPluginEndEdit follows the same rule.
    m_capturing = true;
    m_beginCapture.Notify();
}

void CVSTHostParamAdapter::OnPluginEndEdit() {
    m_capturing = false;
    m_endCapture.Notify();
}

void CVSTHostParamAdapter::SetDisplayExtension(bool extension) {
    if (extension == m_info.HasDisplayExtension())
        return;
    // The flag must change before Refresh, which reads it to decide whether to try the extension.
    m_info.SetDisplayExtension(extension);
    m_info.Refresh();
}

// CVSTHostParamsAdapter ----------------------------------------------------------------------

CVSTHostParamsAdapter::CVSTHostParamsAdapter(AEffect* effect, audioMasterCallback hostCallback,
                                             int paramCount) {
    // A negative count becomes 0; cast to size_t it would ask reserve for an enormous size.
    const int count = effect != nullptr ? std::max(paramCount, 0) : 0;
    m_params.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each adapter has its own allocation because its info object keeps a pointer back to it,
        // so its address must stay fixed.
        m_params.push_back(std::make_unique<CVSTHostParamAdapter>());
        m_params.back()->Bind(effect, hostCallback, i);
    }
}

// The adapters only borrow refusal: it must outlive them or be replaced by null first.
void CVSTHostParamsAdapter::SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept {
    for (const std::unique_ptr<CVSTHostParamAdapter>& param : m_params)
        param->SetRecordRefusal(refusal);
}

CVSTHostParamAdapter* CVSTHostParamsAdapter::GetParam(int index) noexcept {
    return index >= 0 && index < GetCount() ? m_params[static_cast<std::size_t>(index)].get()
                                            : nullptr;
}

} // namespace Tovik::Audio::VSTHost
