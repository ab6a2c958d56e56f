// A small plug-in library for the host program's tests, written against the AAX-shaped layer as
// the product is: a gain effect with a mono and a stereo component and two parameters,
//   "Gain"  -24 .. 12 dB, default 0, shown as "-6.0 dB"; reads a bare number ("-6")
//   "Phase" "Normal" or "Inverted"
// whose values reach the process procedures as packets. Besides the layer's chunk of parameter
// values it keeps a text chunk of its own ('gtst', "gain=N;phase=N" with normalized values, the
// same text in a preset file), restored through the host's automation as the product restores
// its state, and refused when the text does not read.

#include "aax/Controller.h"
#include "aax/Description.h"
#include "aax/EffectParameters.h"
#include "aax/EntryPoints.h"
#include "aax/Parameter.h"
#include "aax/ParameterManager.h"
#include "aax/PresetFileNotifications.h"
#include "platform/aax/TestDelegates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Requests carrying this id are answered by CGainParameters itself and those with another id go on
// to the base class, so the id has to differ from the ones the layer uses for its own chunks.
constexpr AAX_CTypeID kStateChunkID = AAX_FourCC("gtst");
constexpr char kStateChunkName[] = "Test Gain State";
// Size of a text chunk: text length plus this (the text and its zero start at offset 56).
constexpr std::int32_t kTextChunkSizeExtra = 61;

// The field numbers tie three places together: the packets registered in EffectInit, the data
// ports added in DescribeComponent and the fields read in Process. A change to one must reach them
// all.
constexpr int kGainField = 5;
constexpr int kPhaseField = 6;

using Tovik::Testing::CLinearTaper;

// The shortened text is the full text cut to the limit.
class CCutDisplay : public AAX_IDisplayDelegate<double> {
public:
    using AAX_IDisplayDelegate<double>::ValueToText;
    // Calls the two-argument overload of the derived class for the full text and then shortens it:
    // "-6.0 dB" with a limit of 4 becomes "-6.0". A limit above the length leaves the text alone.
    bool ValueToText(double value, std::int32_t maxChars, AAX_CString* text) const override {
        ValueToText(value, text);
        text->resize(std::min<std::size_t>(text->size(), static_cast<std::size_t>(maxChars)));
        return true;
    }
};

// "%.1f dB"; reads a bare number only (the unit is not taken off first).
class CDecibelDisplay final : public CCutDisplay {
public:
    using CCutDisplay::ValueToText;
    CDecibelDisplay* Clone() const override { return new CDecibelDisplay(*this); }
    bool ValueToText(double value, AAX_CString* text) const override {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f dB", value);
        *text = buffer;
        return true;
    }
    // The number must use up the whole text: "-6" reads as -6, while "-6.0 dB" stops at the space
    // and is refused. Empty text needs its own test, since strtod would stop at once on the
    // closing zero. The value is written even when the result is false.
    bool TextToValue(const AAX_CString& text, double* value) const override {
        char* end = nullptr;
        *value = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0';
    }
};

class CPhaseDisplay final : public CCutDisplay {
public:
    using CCutDisplay::ValueToText;
    CPhaseDisplay* Clone() const override { return new CPhaseDisplay(*this); }
    // The threshold is the one Process uses, so the text shown and the polarity heard agree;
    // exactly 0.5 is "Normal" in both.
    bool ValueToText(double value, AAX_CString* text) const override {
        *text = value > 0.5 ? "Inverted" : "Normal";
        return true;
    }
    // Only the two exact spellings are accepted, case included; other text leaves the value
    // untouched.
    bool TextToValue(const AAX_CString& text, double* value) const override {
        if (text != "Normal" && text != "Inverted")
            return false;
        *value = text == "Inverted" ? 1.0 : 0.0;
        return true;
    }
};

// Holds the two parameters and their saved state. Chunks and preset files share one text form:
// StateText writes it, ReadText checks it and RequestValue applies it, so a change to the format
// belongs in the first two together.
class CGainParameters final : public AAX_CEffectParameters {
public:
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override {
        const AAX_Result result = AAX_CEffectParameters::GetNumberOfChunks(count);
        if (result == AAX_SUCCESS)
            ++*count;
        return result;
    }
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override {
        std::int32_t baseCount = 0;
        AAX_CEffectParameters::GetNumberOfChunks(&baseCount);
        // The state chunk takes the index just past the layer's own: if the layer has one chunk at
        // index 0, this one is at 1. A null id falls through to the base class.
        if (index == baseCount && id) {
            *id = kStateChunkID;
            return AAX_SUCCESS;
        }
        return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
    }
    // The size follows the current values, because their digits set the text length:
    // "gain=0.5;phase=0" has 16 characters, which gives 77.
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override {
        if (id != kStateChunkID)
            return AAX_CEffectParameters::GetChunkSize(id, size);
        *size = static_cast<std::uint32_t>(StateText().size() + kTextChunkSizeExtra);
        return AAX_SUCCESS;
    }
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override {
        if (id != kStateChunkID)
            return AAX_CEffectParameters::GetChunk(id, chunk);
        const std::string text = StateText();
        // TextOf finds the text length by taking the same extra off this size, so both must use
        // the one constant.
        chunk->size = static_cast<std::int32_t>(text.size()) + kTextChunkSizeExtra;
        std::memset(chunk->name, 0, sizeof chunk->name);
        std::memcpy(chunk->name, kStateChunkName, sizeof kStateChunkName);
        // The closing zero is copied too; TextOf refuses a chunk without it.
        std::memcpy(AAX_ChunkData(chunk), text.c_str(), text.size() + 1);
        return AAX_SUCCESS;
    }
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                        std::uint32_t dataSize) override {
        if (id != kStateChunkID)
            return AAX_CEffectParameters::SetChunk(id, chunk, dataSize);
        double gain = 0.0, phase = 0.0;
        const std::string text = TextOf(chunk, dataSize);
        // Both values are read and checked before either is requested, so a refused chunk changes
        // neither parameter.
        if (!ReadText(text.data(), text.size(), gain, phase))
            return AAX_ERROR_INVALID_ARGUMENT;
        RequestValue("Gain", gain);
        RequestValue("Phase", phase);
        return AAX_SUCCESS;
    }
    // Preset files hold the state text, loaded and saved when the host asks.
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data,
                                    std::uint32_t size) override {
        if (type != kLoadPresetFileNotification && type != kSavePresetFileNotification)
            return AAX_CEffectParameters::NotificationReceived(type, data, size);
        const char* path = PresetFilePathOf(data, size);
        if (!path)
            return AAX_ERROR_INVALID_ARGUMENT;
        if (type == kSavePresetFileNotification) {
            std::FILE* file = std::fopen(path, "wb");
            const std::string text = StateText();
            const bool written = file && std::fputs(text.c_str(), file) >= 0;
            // A file that opened is closed even when the write failed. The result of closing
            // counts as well, since buffered text may reach the disk only then.
            return file && std::fclose(file) == 0 && written ? AAX_SUCCESS
                                                             : AAX_ERROR_INVALID_ARGUMENT;
        }
        std::FILE* file = std::fopen(path, "rb");
        char text[128] = {};
        // A file that cannot be opened leaves the length at 0, and ReadText then refuses the empty
        // text. The buffer takes up to 127 bytes, more than the 95 characters StateText can
        // produce.
        const std::size_t length = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
        if (file)
            std::fclose(file);
        double gain = 0.0, phase = 0.0;
        if (!ReadText(text, length, gain, phase))
            return AAX_ERROR_INVALID_ARGUMENT;
        RequestValue("Gain", gain);
        RequestValue("Phase", phase);
        return AAX_SUCCESS;
    }
    // Compares text, not numbers: "gain=0.50" differs from "gain=0.5" though the values are equal.
    // A malformed chunk yields "", which never matches because the state text starts with "gain=".
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize,
                                  bool* isEqual) const override {
        if (!chunk || !isEqual || chunk->id != kStateChunkID)
            return AAX_CEffectParameters::CompareActiveChunk(chunk, dataSize, isEqual);
        *isEqual = TextOf(chunk, dataSize) == StateText();
        return AAX_SUCCESS;
    }

protected:
    AAX_Result EffectInit() override {
        AddParameter(new AAX_CParameter<double>(
            "Gain", "Gain", 0.0, CLinearTaper(-24.0, 12.0, false), CDecibelDisplay(), true));
        auto* phase = new AAX_CParameter<double>(
            "Phase", "Phase", 0.0, CLinearTaper(0.0, 1.0, true), CPhaseDisplay(), true);
        phase->SetNumberOfSteps(2);
        phase->SetType(AAX_eParameterType_Discrete);
        AddParameter(phase);
        // The packets are registered once their parameters exist, and each is then dispatched so
        // that the starting values are sent without waiting for a change.
        PacketDispatcher().RegisterPacket("Gain", kGainField);
        PacketDispatcher().RegisterPacket("Phase", kPhaseField);
        PacketDispatcher().Dispatch("Gain");
        return PacketDispatcher().Dispatch("Phase");
    }

private:
    void AddParameter(AAX_CParameter<double>* parameter) {
        ParameterManager().AddParameter(parameter);
    }

    double Normalized(const char* identifier) const {
        double value = 0.0;
        GetParameterNormalizedValue(identifier, &value);
        return value;
    }

    std::string StateText() const {
        char text[96];
        // Seventeen significant digits bring a double back exactly when read. Two such numbers
        // need at most 24 characters each, so the text fits the buffer.
        std::snprintf(text, sizeof text, "gain=%.17g;phase=%.17g", Normalized("Gain"),
                      Normalized("Phase"));
        return text;
    }

    // The record's text, or "" when the size does not name it exactly within the held bytes (a
    // chunk cut short or run long).
    static std::string TextOf(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize) {
        // Worked out in 64 bits so that a very small size gives a negative length instead of
        // wrapping round. A size of 77 gives 16.
        const std::int64_t length = std::int64_t{chunk->size} - kTextChunkSizeExtra;
        // The range tests come first, so the byte at the length is read only when it lies within
        // the data. With a length of 16, at least 17 bytes must be held.
        if (length < 0 || length >= std::int64_t{dataSize} || AAX_ChunkData(chunk)[length] != '\0')
            return "";
        return std::string(AAX_ChunkData(chunk), static_cast<std::size_t>(length));
    }

    static bool ReadText(const char* data, std::size_t length, double& gain, double& phase) {
        const std::string text(data, length);
        int used = 0;
        // %n stores how many characters were read and is not counted in the 2. Comparing it with
        // the length refuses anything left over: "gain=0.5;phase=1x" stops at 16 of 17. A NaN
        // fails the range tests. The outputs may have been written even when this returns false.
        return std::sscanf(text.c_str(), "gain=%lf;phase=%lf%n", &gain, &phase, &used) == 2 &&
               static_cast<std::size_t>(used) == length && gain >= 0.0 && gain <= 1.0 &&
               phase >= 0.0 && phase <= 1.0;
    }

    // As the product restores a state: the host is asked for the value and decides.
    void RequestValue(const char* identifier, double normalized) {
        // The pointer is used unchecked, so the identifier must be one that EffectInit added.
        AAX_IParameter* parameter = ParameterManager().GetParameterByID(identifier);
        if (AAX_IAutomationDelegate* automation = parameter->GetAutomationDelegate()) {
            // The request is made between Touch and Release, as an edit of the control would be.
            // Without a delegate the value is set directly.
            parameter->Touch();
            automation->PostSetValueRequest(identifier, normalized);
            parameter->Release();
        } else {
            SetParameterNormalizedValue(identifier, normalized);
        }
    }
};

// Infinities, NaNs and subnormals become silence; isnormal is also false for zero, which stays
// zero.
float Sanitized(float sample) {
    return std::isnormal(sample) ? sample : 0.0f;
}

// Handles each context in the range separately. The channel count is fixed at compile time and
// must suit the stem its component is described with.
template <int Channels>
void Process(AAX_SAlgorithmContext* const* first, AAX_SAlgorithmContext* const* last) {
    for (; first != last; ++first) {
        const AAX_SAlgorithmContext& context = **first;
        const std::int32_t length = *context.Field<const std::int32_t*>(4);
        const float decibels = *context.Field<const float*>(kGainField);
        const float phase = *context.Field<const float*>(kPhaseField);
        // Worked out once per context, so it holds for the whole buffer: -6 dB gives about 0.501,
        // or -0.501 when inverted.
        const float gain = std::pow(10.0f, decibels / 20.0f) * (phase > 0.5f ? -1.0f : 1.0f);
        const float* const* inputs = context.Field<const float* const*>(2);
        float* const* outputs = context.Field<float* const*>(3);
        for (int c = 0; c < Channels; ++c) {
            for (std::int32_t i = 0; i < length; ++i)
                outputs[c][i] = Sanitized(gain * inputs[c][i]);
        }
    }
}

// Registered in Describe as a plain procedure pointer, so its signature must stay what the caller
// of that selector expects.
AAX_IEffectParameters* CreateParameters() {
    return new CGainParameters;
}

void DescribeComponent(AAX_IEffectDescriptor* effect, std::int32_t stem, const char* type,
                       AAX_ProcessProc proc) {
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    // Fields 2, 3 and 4 are the input, output and length that Process reads by these same numbers.
    component->AddAudioIn(2);
    component->AddAudioOut(3);
    component->AddAudioBufferLength(4);
    component->AddDataInPort(kGainField, 4, 1);
    component->AddDataInPort(kPhaseField, 4, 1);
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    properties->AddProperty(11, static_cast<std::int32_t>(AAX_FourCC("tvkt")));
    properties->AddProperty(51, stem);
    properties->AddProperty(52, stem);
    // Packs the first four characters, the first one highest: "0001" becomes 0x30303031. The text
    // must have at least four characters, and it differs between the two components.
    properties->AddProperty(13,
                            static_cast<std::int32_t>((static_cast<AAX_CTypeID>(type[0]) << 24) |
                                                      (type[1] << 16) | (type[2] << 8) | type[3]));
    component->AddProcessProc(proc, properties);
    effect->AddComponent(component);
}

AAX_Result Describe(AAX_ICollection* collection) {
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (!effect)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName("Test Gain");
    effect->AddName("TGain");
    effect->AddCategory(2);
    effect->AddProcPtr(reinterpret_cast<AAX_ProcPtr>(&CreateParameters),
                       AAX_eProcSelector_EffectParameters);
    DescribeComponent(effect, 1, "0000", &Process<1>);
    // The low sixteen bits of the stem are 2 here and 1 for the mono component, matching the
    // channel count given to Process.
    DescribeComponent(effect, (1 << 16) | 2, "0001", &Process<2>);
    // The outcome of adding the effect is what Describe returns, though the collection's names and
    // version are still set after a failure.
    const AAX_Result result = collection->AddEffect("com.tovik.test.gain", effect);
    collection->SetManufacturerName("Tovik Tests");
    collection->AddPackageName("Test Gain");
    collection->SetPackageVersion(1);
    return result;
}

// The library registers its describe routine when it is loaded, as the product does.
const bool g_registered = (AAX_SetDescribeProc(&Describe), true);

} // namespace
