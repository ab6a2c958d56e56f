/*
 * Lists a plug-in's parameters, finds one by the name a user typed, and turns a batch of name and
 * value texts into calls that set them. ApplySettings drives the rest: FindParameter resolves each
 * name over a fresh ListParameters, then ViewParameter and ReadUserValue turn the text into a
 * normalized value. Nothing is kept between calls, so each lookup asks the instance again.
 */
#include "tovik-host/ParameterSettings.h"

#include "aax/EffectParameters.h"
#include "tovik-host/HostError.h"
#include "tovik-host/ParameterView.h"

#include <cctype>
#include <utility>

namespace Tovik::Host {

namespace {

// Being noreturn, this lets FindParameter end on a refusal without a return value.
[[noreturn]] void Refuse(const std::string& message) {
    throw CHostError(EExitStatus::kParameter, message);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

std::vector<SParameterInfo> ListParameters(const AAX_IEffectParameters& parameters) {
    std::vector<SParameterInfo> list;
    std::int32_t count = 0;
    // A failed count gives an empty list, so every later lookup ends as an unknown parameter.
    if (parameters.GetNumberOfParameters(&count) != AAX_SUCCESS)
        return list;
    for (std::int32_t i = 0; i < count; ++i) {
        SParameterInfo info;
        // An index without an identifier is skipped, so a position in the list may be lower than
        // the plug-in's index.
        if (parameters.GetParameterIDFromIndex(i, &info.identifier) != AAX_SUCCESS)
            continue;
        parameters.GetParameterName(info.identifier.c_str(), &info.name);
        list.push_back(std::move(info));
    }
    return list;
}

std::string FindParameter(const AAX_IEffectParameters& parameters, const std::string& name) {
    const std::vector<SParameterInfo> list = ListParameters(parameters);
    // Exact names are tried over the whole list before any identifier, so a name wins over another
    // parameter's equal identifier; of two equal names the first is taken.
    for (const SParameterInfo& info : list) {
        if (info.name == name)
            return info.identifier;
    }
    for (const SParameterInfo& info : list) {
        if (info.identifier == name)
            return info.identifier;
    }
    // In any case, as the entries and units are read, where that names one parameter.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const SParameterInfo* found = nullptr;
    for (const SParameterInfo& info : list) {
        if (lower(info.name) != lower(name))
            continue;
        // With "Gain" and "GAIN" listed, "gain" is refused here, while "GAIN" was already found by
        // the exact pass.
        if (found)
            Refuse("parameter " + Quoted(name) + " names both " + Quoted(found->name) + " and " +
                   Quoted(info.name) + "; give it in their case");
        found = &info;
    }
    if (found)
        return found->identifier;
    Refuse("unknown parameter " + Quoted(name) + " (tovik-host describe lists the parameters)");
}

std::string ParameterText(const AAX_IEffectParameters& parameters, const std::string& identifier,
                          double normalizedValue) {
    AAX_CString text;
    if (parameters.GetParameterValueString(identifier.c_str(), normalizedValue, 0, &text) !=
        AAX_SUCCESS)
        return {};
    return text;
}

void ApplySettings(AAX_IEffectParameters& parameters,
                   const std::vector<SParameterSetting>& settings) {
    std::vector<std::pair<std::string, double>> values;
    for (const SParameterSetting& setting : settings) {
        std::string identifier = FindParameter(parameters, setting.name);
        const double value =
            ReadUserValue(parameters, ViewParameter(parameters, identifier), setting.value);
        values.emplace_back(std::move(identifier), value);
    }
    // Runs only once every text has been read. A name given twice is set twice, the later value
    // last; a refusal by the plug-in stops the loop with the earlier values already set.
    for (const auto& [identifier, value] : values) {
        if (const AAX_Result result =
                parameters.SetParameterNormalizedValue(identifier.c_str(), value);
            result != AAX_SUCCESS)
            throw CHostError(EExitStatus::kPlugin, "the plug-in refused a value for " + identifier +
                                                       " (result " + std::to_string(result) + ")");
    }
}

} // namespace Tovik::Host
