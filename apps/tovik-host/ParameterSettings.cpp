#include "tovik-host/ParameterSettings.h"

#include "aax/EffectParameters.h"
#include "tovik-host/HostError.h"

#include <charconv>
#include <utility>

namespace Tovik::Host {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw CHostError(EExitStatus::kParameter, message);
}

bool IsNumber(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

std::vector<SParameterInfo> ListParameters(const AAX_IEffectParameters& parameters) {
    std::vector<SParameterInfo> list;
    std::int32_t count = 0;
    if (parameters.GetNumberOfParameters(&count) != AAX_SUCCESS)
        return list;
    for (std::int32_t i = 0; i < count; ++i) {
        SParameterInfo info;
        if (parameters.GetParameterIDFromIndex(i, &info.identifier) != AAX_SUCCESS)
            continue;
        parameters.GetParameterName(info.identifier.c_str(), &info.name);
        list.push_back(std::move(info));
    }
    return list;
}

std::string FindParameter(const AAX_IEffectParameters& parameters, const std::string& name) {
    const std::vector<SParameterInfo> list = ListParameters(parameters);
    for (const SParameterInfo& info : list) {
        if (info.name == name)
            return info.identifier;
    }
    for (const SParameterInfo& info : list) {
        if (info.identifier == name)
            return info.identifier;
    }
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

double ReadParameterValue(const AAX_IEffectParameters& parameters, const std::string& identifier,
                          const std::string& text) {
    double normalized = 0.0;
    if (parameters.GetParameterValueFromString(identifier.c_str(), text.c_str(), &normalized) ==
        AAX_SUCCESS)
        return normalized;

    AAX_CString name;
    parameters.GetParameterName(identifier.c_str(), &name);
    const auto space = text.find(' ');
    const auto unitAt = space == std::string::npos ? space : text.find_first_not_of(' ', space);
    if (unitAt != std::string::npos) {
        const std::string number = text.substr(0, space);
        const std::string unit = text.substr(unitAt);
        if (IsNumber(number) &&
            parameters.GetParameterValueFromString(identifier.c_str(), number.c_str(),
                                                   &normalized) == AAX_SUCCESS) {
            const std::string shown = ParameterText(parameters, identifier, normalized);
            if (EndsWith(shown, " " + unit))
                return normalized;
            Refuse("parameter " + Quoted(name) + " does not take the unit " + Quoted(unit) +
                   " (it shows " + Quoted(shown) + ")");
        }
    }

    double current = 0.0;
    parameters.GetParameterNormalizedValue(identifier.c_str(), &current);
    Refuse("parameter " + Quoted(name) + " cannot read the value " + Quoted(text) +
           " (it shows values like " + Quoted(ParameterText(parameters, identifier, current)) +
           ")");
}

void ApplySettings(AAX_IEffectParameters& parameters,
                   const std::vector<SParameterSetting>& settings) {
    std::vector<std::pair<std::string, double>> values;
    for (const SParameterSetting& setting : settings) {
        std::string identifier = FindParameter(parameters, setting.name);
        const double value = ReadParameterValue(parameters, identifier, setting.value);
        values.emplace_back(std::move(identifier), value);
    }
    for (const auto& [identifier, value] : values) {
        if (const AAX_Result result =
                parameters.SetParameterNormalizedValue(identifier.c_str(), value);
            result != AAX_SUCCESS)
            throw CHostError(EExitStatus::kPlugin, "the plug-in refused a value for " + identifier +
                                                       " (result " + std::to_string(result) + ")");
    }
}

} // namespace Tovik::Host
