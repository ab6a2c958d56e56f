/*
 * Loads a plug-in library and prints what it offers, either its effect and parameters or its
 * presets. RunDescribe prints the effect's identity, then PrintParameters opens a session on the
 * effect to ask for live parameter values. The user's view wraps ranges and choices as --set takes
 * them; the raw view prints components, identifiers and normalized values instead. The library
 * object stays in scope until the last line is printed, because the descriptors used along the way
 * are references obtained from it.
 */
#include "aax/EffectParameters.h"
#include "tovik-host/Commands.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/ModeConditions.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/ParameterView.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/PresetFile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace Tovik::Host {

namespace {

using Platform::AAXHost::CRecordingComponentDescriptor;
using Platform::AAXHost::CRecordingEffectDescriptor;
using Platform::AAXHost::SContextField;

// The instance that describe asks for its parameters.
constexpr double kDescribeSampleRate = 48000.0;
// What makes the wah heard, for whoever reads its parameters.
constexpr const char* kWahMaker = "Orvalis Audio";
// Repeats advice that the usage text in CommandLine.cpp also gives, so the two should change
// together. The leading line break leaves an empty line after the parameter list.
constexpr const char* kWahAdvice = R"(
The defaults leave the sound as it is: both peaks ("Lo Peak", "Hi Peak") are 0 dB. Raise them
to hear the wah, and move it with "Position", or with "Auto Mode=On" (an envelope follower, or
with "Auto Type=LFO Wah" a sweep synced to the tempo); "Out Gain" keeps the raised peaks below
full scale. For example:
  --set "Auto Mode=On" --set "Auto Type=LFO Wah" --set "Sync=On" --set "Depth=100"
  --set "Lo Peak=18" --set "Hi Peak=18" --set "Out Gain=-15"
A negative "Depth" moves the wah down from "Position": it needs "Position" above 0.
tovik-host presets lists factory presets that do this in each mode.
)";
// As wide as the lines of --help.
constexpr std::size_t kLineWidth = 95;
// Component properties that carry its type identifiers.
constexpr std::int32_t kTypeProperties[] = {13, 14};

// The separator goes in front of a text once something has been collected: "A" and "B" give "A |
// B". An empty list reads "(none)", so a heading is never left bare.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " | ") + text;
    return joined.empty() ? "(none)" : joined;
}

// The result has 10 characters and a terminator, which fit the 16 bytes. A negative number passed
// in shows its 32-bit pattern: -1 prints as 0xFFFFFFFF.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string StemText(std::int32_t stem) {
    if (stem == kMonoStem)
        return "mono";
    if (stem == kStereoStem)
        return "stereo";
    // The low 16 bits count the channels and the high 16 bits are a signed format number:
    // 0x00070005 reads "format 7 with 5 channels". The cast to 16 bits keeps a negative format
    // negative.
    const int channels = stem & 0xFFFF;
    return "format " + std::to_string(static_cast<std::int16_t>(stem >> 16)) + " with " +
           std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// Builds one line for each component and says in words what is absent, so that an incomplete
// component is still listed.
void PrintComponent(std::FILE* out, const CRecordingComponentDescriptor& component) {
    const auto* properties = component.ProcessProperties();
    std::string text;
    if (properties) {
        const auto input = properties->Find(kInputStemProperty);
        const auto output = properties->Find(kOutputStemProperty);
        text = (input ? StemText(*input) + " in (" + Hex(*input) + ")" : "no input format") + ", " +
               (output ? StemText(*output) + " out (" + Hex(*output) + ")" : "no output format");
        for (const std::int32_t property : kTypeProperties) {
            // Each of the two properties is optional, so the line can show no type, one or two.
            if (const auto type = properties->Find(property))
                text += ", type '" + AAX_FourCCText(static_cast<AAX_CTypeID>(*type)) + "'";
        }
    } else {
        text = "no properties";
    }
    // Fields of other kinds add nothing to the line. A MIDI node that is not an input is shown as
    // an output.
    for (const SContextField& field : component.Fields()) {
        if (field.kind == SContextField::kSideChainIn)
            text += ", side chain";
        else if (field.kind == SContextField::kMIDINode)
            text += field.nodeType == AAX_eMIDINode_Input ? ", MIDI in" : ", MIDI out";
    }
    for (const auto& stem : component.AuxOutputStems())
        text += ", aux output \"" + stem.name + "\" " + StemText(stem.stemFormat);
    if (!component.ProcessProc())
        text += ", no process procedure";
    std::fprintf(out, "  %s\n", text.c_str());
}

// Words after a first line's start, on as many lines as they need, the others after the indent.
void PrintWrapped(std::FILE* out, std::string line, const std::string& indent,
                  const std::vector<std::string>& words) {
    // The length of the opening text tells whether a word has been added yet: a longer line has at
    // least one. For this to hold after a wrap, the indent must not be shorter than the opening
    // text; both calls below pass equal lengths.
    const std::size_t start = line.size();
    for (const std::string& word : words) {
        // The 1 counts the space before the word. With 90 characters on the line, a word of 4
        // makes 95 and stays, while a word of 5 makes 96 and wraps. A word wider than the whole
        // line is printed unbroken.
        if (line.size() > start && line.size() + 1 + word.size() > kLineWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line = indent + word;
        } else {
            line += (line.size() > start ? " " : "") + word;
        }
    }
    std::fprintf(out, "%s\n", line.c_str());
}

// The parameters as --set takes them, each with the mode it acts in when the plug-in's factory
// skin tells.
void PrintUserParameters(std::FILE* out, const AAX_IEffectParameters& parameters,
                         const std::vector<SParameterInfo>& list,
                         const std::map<int, std::vector<SModeCondition>>& modes) {
    std::fprintf(out, "Parameters  %zu, for --set \"NAME=VALUE\"\n", list.size());
    std::size_t width = 0;
    for (const SParameterInfo& info : list)
        width = std::max(width, info.name.size());
    // The 4 stands for the two blanks before the name and the two after the padded name, so
    // continued lines start under the first item. With a longest name of 10 characters that is
    // after 14 blanks.
    const std::string indent(width + 4, ' ');
    // All views are made before anything is printed, because ConditionsText receives the whole
    // list and a condition may concern a parameter that comes later. views and list share their
    // indices.
    std::vector<SParameterView> views;
    for (const SParameterInfo& info : list)
        views.push_back(ViewParameter(parameters, info.identifier));
    for (std::size_t p = 0; p < list.size(); ++p) {
        const SParameterInfo& info = list[p];
        const SParameterView& view = views[p];
        std::vector<std::string> items;
        if (view.isNumber) {
            items.push_back(NumberText(view.low) + " .. " + NumberText(view.high) +
                            (view.unit.empty() ? "" : " " + view.unit));
        } else {
            for (const SParameterView::SEntry& entry : view.entries)
                items.push_back(std::to_string(entry.index) + " " + entry.text);
        }
        // The semicolon closes the range or the choices and sets them apart from the default that
        // follows.
        items.back() += ";";
        items.push_back("default " + view.DefaultText());
        std::vector<std::string> words;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool last = i + 1 == items.size();
            // Items are joined by commas except after the semicolon and at the end, as in "0 Off,
            // 1 On; default Off". Each item is passed on as one word, so a line never breaks
            // between an entry's number and its text.
            words.push_back(items[i] + (last || items[i].back() == ';' ? "" : ","));
        }
        PrintWrapped(out, "  " + info.name + std::string(width - info.name.size(), ' ') + "  ",
                     indent, words);
        // The conditions are keyed by a parameter's position in list, so the order of that list
        // matters. A parameter without an entry gets no second line.
        if (const auto mode = modes.find(static_cast<int>(p)); mode != modes.end()) {
            std::istringstream text("acts only when " + ConditionsText(mode->second, views));
            // Here the sentence is split at its blanks, so unlike the items above it can wrap
            // between any two words.
            words.assign(std::istream_iterator<std::string>(text),
                         std::istream_iterator<std::string>());
            PrintWrapped(out, indent, indent, words);
        }
    }
}

void PrintParameters(std::FILE* out, const CRecordingEffectDescriptor& effect, bool raw,
                     const std::string& libraryPath) {
    // Prefers a stereo instance and falls back to mono when the effect has no stereo component.
    const int channels = FindComponent(effect, kStereoStem) ? 2 : 1;
    // The session has to stay alive for the whole function, since parameters is a reference
    // obtained from it.
    CHostSession session(effect, kDescribeSampleRate, channels, nullptr);
    const AAX_IEffectParameters& parameters = session.Parameters();
    const std::vector<SParameterInfo> list = ListParameters(parameters);
    if (!raw) {
        // The skin is looked up from the path of the library being described, so a library given
        // with --plugin is matched with its own data folder. The raw view does not read the skin.
        PrintUserParameters(
            out, parameters, list,
            ReadModeConditions(
                (std::filesystem::path(PluginDataFolder(libraryPath)) / "Skins" / "default.xml")
                    .string()));
        return;
    }
    std::fprintf(out, "Parameters  %zu (of a %s instance at %.0f Hz)\n", list.size(),
                 channels == 2 ? "stereo" : "mono", kDescribeSampleRate);
    for (const SParameterInfo& info : list) {
        const char* id = info.identifier.c_str();
        // Both start at zero so that defined values are printed even where a call leaves its
        // result unset.
        double defaultValue = 0.0;
        std::int32_t steps = 0;
        parameters.GetParameterDefaultNormalizedValue(id, &defaultValue);
        parameters.GetParameterNumberOfSteps(id, &steps);
        // Low end first, as every range is shown; a parameter whose normalized values run the
        // other way says so.
        const bool reversed = ViewParameter(parameters, info.identifier).reversed;
        // If normalized 1 means 20 Hz and 0 means 20 kHz, this prints "20 Hz .. 20 kHz (normalized
        // 1 .. 0)". The strings behind the c_str() calls are temporaries that last until fprintf
        // returns.
        std::fprintf(out, "  \"%s\" [%s]: %s .. %s%s, default %s (normalized %.6g), %d steps\n",
                     info.name.c_str(), id,
                     ParameterText(parameters, info.identifier, reversed ? 1.0 : 0.0).c_str(),
                     ParameterText(parameters, info.identifier, reversed ? 0.0 : 1.0).c_str(),
                     reversed ? " (normalized 1 .. 0)" : "",
                     ParameterText(parameters, info.identifier, defaultValue).c_str(), defaultValue,
                     static_cast<int>(steps));
    }
}

} // namespace

void RunDescribe(const SHostCommand& command, std::FILE* out) {
    const CPluginLibrary library(command.plugin.empty() ? DefaultPluginPath() : command.plugin);
    const auto& collection = library.Collection();
    const auto& effect = library.Effect();
    const CRecordingEffectDescriptor& descriptor = *effect.descriptor;

    std::fprintf(out, "Plug-in     %s\n", library.Path().c_str());
    std::fprintf(out, "Effect      %s\n", effect.identifier.c_str());
    // The plug-in's own view lists its names as it gives them; a user's, each name once.
    std::vector<std::string> names;
    // The search keeps the order of first appearance: "Wah", "Wah", "W" prints as "Wah | W", while
    // --raw shows all three.
    for (const std::string& name : descriptor.Names())
        if (command.raw || std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    std::fprintf(out, "Names       %s\n", Joined(names).c_str());
    std::fprintf(out, "Maker       %s\n", collection.ManufacturerName().c_str());
    if (command.raw) {
        std::vector<std::string> categories;
        for (const std::uint32_t mask : descriptor.Categories())
            categories.push_back(Hex(mask));
        std::fprintf(out, "Package     %s, version %u\n", Joined(collection.PackageNames()).c_str(),
                     collection.PackageVersion());
        std::fprintf(out, "Categories  %s\n", Joined(categories).c_str());
        std::fprintf(out, "Components  %zu\n", descriptor.Components().size());
        for (const CRecordingComponentDescriptor* component : descriptor.Components())
            PrintComponent(out, *component);
    } else {
        // Mono is what remains when there is no stereo component, the same choice that
        // PrintParameters makes for its instance.
        std::fprintf(out, "Channels    %s\n",
                     FindComponent(descriptor, kMonoStem) && FindComponent(descriptor, kStereoStem)
                         ? "mono and stereo"
                     : FindComponent(descriptor, kStereoStem) ? "stereo"
                                                              : "mono");
    }
    PrintParameters(out, descriptor, command.raw, library.Path());
    // The name must match exactly, so a change to the maker's name in the plug-in has to be
    // repeated in kWahMaker or the advice disappears.
    if (!command.raw && collection.ManufacturerName() == kWahMaker)
        std::fputs(kWahAdvice, out);
}

void RunPresets(const SHostCommand& command, std::FILE* out) {
    const CPluginLibrary library(command.plugin.empty() ? DefaultPluginPath() : command.plugin);
    // Prints the heading with its count even for a folder without presets. Each path is quoted
    // after --preset, ready to be copied to a command line.
    const auto list = [out](const char* kind, const std::string& folder) {
        const std::vector<SFactoryPreset> presets = ListFactoryPresets(folder);
        std::fprintf(out, "%s presets in %s: %zu\n", kind, folder.c_str(), presets.size());
        for (const SFactoryPreset& preset : presets)
            std::fprintf(out, "  %s\n      --preset \"%s\"\n", preset.name.c_str(),
                         preset.path.c_str());
    };
    list("Factory", FactoryPresetsFolder(library.Path()));
    // An empty folder name leaves out the user part, heading included; the factory part is printed
    // in any case.
    if (const std::string user = UserPresetsFolder(library); !user.empty())
        list("User", user);
}

} // namespace Tovik::Host
