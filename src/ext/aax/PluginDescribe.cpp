/*
 * Describes the plug-in to the host when the host calls the routine registered at the end. The
 * registered definition is checked for its required functions, then a describer asks a temporary
 * filter for its layouts and fills one effect descriptor with names, procedures, properties, page
 * tables and a component for each accepted pair of layout and stem variant. Only after that is the
 * effect added to the collection, followed by the package details. Most failing host calls are
 * reported through Check and the description carries on.
 */
#include "ext/aax/PluginDescribe.h"

#include "aax/Description.h"
#include "aax/EntryPoints.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/HostGlue.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/Files.h"
#include "core/files/Module.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/text/TextShaping.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/DescriptionRules.h"
#include "ext/aax/PluginDefinition.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace TovikExt::AAXPlugin {

using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::DSP::IProcessInfo;
using Tovik::Core::CCharString;

namespace {

// One bit for each of the 16 MIDI channels.
constexpr std::uint32_t kAllMIDIChannels = 0xFFFF;
constexpr std::int32_t kDataPortType = 1;

// Property identifiers of effects and components.
enum EProperty : std::int32_t {
    kManufacturerProperty = 11,
    kProductProperty = 12,
    kFirstTypeProperty = 13,
    kSecondTypeProperty = 14,
    kInputStemProperty = 51,
    kOutputStemProperty = 52,
    kNativeProperty = 60,
    kProperty110 = 110,
    kSideChainProperty = 116,
    kHostThreadProperty = 308,
    kProperty309 = 309,
};

// Texts for the host's assertion report. They are only printed, never evaluated, so they need not
// match a variable at the place of the call.
constexpr char kErrNote[] = "err == AAX_SUCCESS";
constexpr char kResultNote[] = "result == AAX_SUCCESS";
constexpr char kPropertiesNote[] = "properties";
constexpr char kPageTablesFolder[] = "PageTables";
constexpr char kPageTableExtension[] = ".xml";

// A failing host call is told to the host services with the caller's place; the description
// goes on. (The compilers' built-ins rather than std::source_location, which Clang 14 cannot
// provide over the GCC 12 standard library.)
AAX_Result Check(AAX_Result result, const char* note, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
    if (result != AAX_SUCCESS)
        AAX_ReportAssertion(file, static_cast<std::int32_t>(line), note);
    // The result comes back unchanged, so a caller can keep it as its own outcome or drop it once
    // it has been reported.
    return result;
}

// Property values are signed while the codes are unsigned; the cast keeps the 32 bits, so a code
// with its highest bit set becomes a negative number.
std::int32_t AsProperty(std::uint32_t code) {
    return static_cast<std::int32_t>(code);
}

// Tests the functions that CDescriber calls without a null test, some of them already in its
// constructor, so this has to pass before one is built. The optional functions are not looked at.
bool IsComplete(const SAAXPluginDefinition& definition) {
    return definition.createFilter && definition.getProductInfo && definition.getBundleIdentifier &&
           definition.getManufacturerCode && definition.getProductCode &&
           definition.getPluginOptions;
}

SAAXDescribeOptions OptionsOf(const SAAXPluginDefinition& definition) {
    Tovik::Audio::Plugin::AudioPluginOptions options;
    definition.getPluginOptions(options);
    return DescribeOptionsOf(options);
}

// Carries the description of one effect through a single DescribeEffects call. It borrows the
// definition, the product information and the module path, which must all outlive it.
class CDescriber {
public:
    CDescriber(const SAAXPluginDefinition& definition, const char* modulePath)
        : m_definition(definition)
        , m_options(OptionsOf(definition))
        , m_product(definition.getProductInfo())
        , m_modulePath(modulePath)
        , m_names(BuildEffectNames(m_product.GetName(), m_product.GetShortName())) {}

    // Returns the first failure that prevents the effect from being built, otherwise the result of
    // AddEffect.
    AAX_Result DescribeEffects(AAX_ICollection& collection) {
        // Stays null when the host offers no description services; the layout check receives that
        // null. Otherwise the object is held until the method returns, past its last use in
        // DescribeEffect.
        std::unique_ptr<AAX_IFeatureInfo> featureInfo;
        if (AAX_IDescriptionHost* host = collection.DescriptionHost())
            featureInfo.reset(host->AcquireFeatureInfo(kStemFormatsFeature));
        AAX_IEffectDescriptor* descriptor = collection.NewDescriptor();
        if (!descriptor)
            return AAX_ERROR_NULL_OBJECT;
        AAX_Result result = AAX_ERROR_NULL_OBJECT;
        {
            // This filter only tells its layouts.
            const std::unique_ptr<Tovik::Audio::DSP::IFilter> filter(m_definition.createFilter());
            if (!filter)
                return AAX_ERROR_NULL_OBJECT;
            Check(descriptor->AddCategory(CategoryMaskOf(m_product.GetCategory())), kErrNote);
            // The process information comes from the filter and is used only inside this block, at
            // whose end the filter is deleted.
            const IProcessInfo* processInfo = filter->GetProcessInfo();
            result = processInfo ? DescribeEffect(*processInfo, *descriptor, featureInfo.get())
                                 : AAX_ERROR_UNIMPLEMENTED;
        }
        // A failed description stops here, before the collection has been given the effect, the
        // maker's name or the package names.
        if (result != AAX_SUCCESS)
            return result;
        // Joins the bundle identifier and the module's file name with a dot: "com.example" and a
        // file name of "Gain" give "com.example.Gain". Renaming the module file therefore changes
        // the effect's identifier.
        std::string identifier = m_definition.getBundleIdentifier();
        identifier += '.';
        const std::unique_ptr<char[]> fileName(Tovik::System::CPath(m_modulePath).GetFileName());
        identifier += fileName ? fileName.get() : "";
        // This result is what the method returns; failures of the package calls below are reported
        // but do not alter it.
        result = Check(collection.AddEffect(identifier.c_str(), descriptor), kResultNote);
        Check(collection.SetManufacturerName(m_product.GetVendor()), kErrNote);
        for (const CCharString& name : m_names)
            Check(collection.AddPackageName(name), kErrNote);
        Check(collection.SetPackageVersion(1), kErrNote);
        return result;
    }

private:
    // Fills the descriptor in the order names, procedures, effect properties, page tables,
    // components. Running out of component descriptors at the start or having no layouts ends it
    // early with an error, while a missing property map only leaves the effect properties out.
    AAX_Result DescribeEffect(const IProcessInfo& processInfo, AAX_IEffectDescriptor& descriptor,
                              const AAX_IFeatureInfo* featureInfo) {
        for (const CCharString& name : m_names)
            Check(descriptor.AddName(name), kErrNote);
        if (const AAX_CreateEffectParametersProc create = GetCreateEffectParametersProc())
            Check(descriptor.AddProcPtr(reinterpret_cast<AAX_ProcPtr>(create),
                                        AAX_eProcSelector_EffectParameters),
                  kErrNote);
        if (const AAX_CreateEffectGUIProc create = GetCreateEffectGUIProc())
            Check(descriptor.AddProcPtr(reinterpret_cast<AAX_ProcPtr>(create),
                                        AAX_eProcSelector_EffectGUI),
                  kErrNote);
        if (AAX_IPropertyMap* properties = descriptor.NewPropertyMap()) {
            if (Tovik::Audio::DSP::SupportsSideChainInput(processInfo))
                Check(properties->AddProperty(kSideChainProperty, 1), kErrNote);
            if (m_options.hostThread)
                Check(properties->AddProperty(kHostThreadProperty, 1), kErrNote);
            Check(properties->AddProperty(kProperty309, 1), kErrNote);
            Check(descriptor.SetProperties(properties), kErrNote);
        }
        AddPageTables(descriptor);

        // The first component descriptor is requested before any layout is looked at, so a host
        // that cannot supply one ends the description here. The loop below uses it up before
        // asking for more.
        AAX_IComponentDescriptor* next = descriptor.NewComponentDescriptor();
        if (!next)
            return AAX_ERROR_NULL_OBJECT;
        const std::vector<int> layouts = OrderLayouts(processInfo);
        if (layouts.empty())
            return AAX_ERROR_UNIMPLEMENTED;
        // Goes into the component numbers together with the configuration's own index, not its
        // position in the ordered list, so reordering the layouts leaves the numbers alone.
        const int configurations = Tovik::Audio::DSP::GetIOConfigurationsCount(processInfo);
        AAX_Result result = AAX_SUCCESS;
        int added = 0;
        for (const int index : layouts) {
            const IIOConfiguration& layout =
                Tovik::Audio::DSP::GetIOConfiguration(processInfo, index);
            for (int variant = 0; variant < kStemVariants; ++variant) {
                // A rejected pair is skipped before a descriptor is taken, so it uses none up and
                // does not touch the result.
                if (!IsLayoutDescribable(layout, variant) ||
                    !IsLayoutAcceptedByHost(layout, featureInfo, variant))
                    continue;
                // The exchange hands out the descriptor made in advance once and leaves null
                // behind. With three accepted pairs, the first takes that one and the second and
                // third each request a new one.
                AAX_IComponentDescriptor* component =
                    next ? std::exchange(next, nullptr) : descriptor.NewComponentDescriptor();
                if (!component) {
                    result = Check(AAX_ERROR_NULL_OBJECT, kErrNote);
                    continue;
                }
                DescribeComponent(
                    layout, *component,
                    ComponentNumber(index, variant, configurations, m_options.rawIdentifiers),
                    variant, false);
                // Added only after DescribeComponent has filled it in. The count rises on success
                // alone, which lets the end of the method tell an effect without components from a
                // usable one.
                result = Check(descriptor.AddComponent(component), kErrNote);
                if (result == AAX_SUCCESS)
                    ++added;
            }
        }
        // An effect without a single component is of no use to any host.
        return result == AAX_SUCCESS && added == 0 ? AAX_ERROR_UNIMPLEMENTED : result;
    }

    // Declares the context fields the process procedure will read, then the auxiliary outputs and
    // MIDI nodes, and last the properties with the procedure. The caller adds the finished
    // component to the effect.
    void DescribeComponent(const IIOConfiguration& layout, AAX_IComponentDescriptor& component,
                           int number, int variant, bool forceMono) {
        Check(component.AddDataInPort(kBypassField, sizeof(std::int32_t), kDataPortType), kErrNote);
        // Eight bytes, enough to carry a 64-bit address of the block algorithm.
        Check(component.AddDataInPort(kAlgorithmField, sizeof(std::uint64_t), kDataPortType),
              kErrNote);
        Check(component.AddAudioIn(kAudioInField), kErrNote);
        Check(component.AddAudioOut(kAudioOutField), kErrNote);
        Check(component.AddAudioBufferLength(kBufferLengthField), kErrNote);
        // A second input bus is taken as the side chain; a layout with one input bus gets no such
        // field.
        if (layout.GetInputBusses().GetCount() > 1)
            Check(component.AddSideChainIn(kSideChainField), kErrNote);

        const auto& outputBusses = layout.GetOutputBusses();
        // Starts at 1 because bus 0 is the main output, which the output stem property below
        // describes.
        for (int i = 1; i < outputBusses.GetCount(); ++i) {
            const auto& bus = *outputBusses.GetItem(i);
            const int channels = bus.GetChannelsCount();
            // The variant is meant for the main bus's channel count, so only auxiliary busses of
            // the same width share it. With a main bus of 6 channels and variant 1, a second bus
            // of 6 gets variant 1 and one of 2 gets variant 0.
            const int busVariant =
                channels == outputBusses.GetItem(0)->GetChannelsCount() ? variant : 0;
            Check(component.AddAuxOutputStem(0, StemFormatOf(channels, busVariant), bus.GetName()),
                  kErrNote);
        }

        const CCharString productName(m_product.GetName());
        // Appends to a copy, since the input node below still needs the plain name: "Gain" names
        // the input and "Gain Out" the output.
        CCharString outputName(productName);
        outputName.Append(" Out");
        Check(
            component.AddMIDINode(kMIDIInField, AAX_eMIDINode_Input, productName, kAllMIDIChannels),
            kErrNote);
        Check(component.AddMIDINode(kMIDIOutField, AAX_eMIDINode_Output, outputName,
                                    kAllMIDIChannels),
              kErrNote);

        // The process procedure is registered together with this map, so without one the method
        // reports the failure and returns before reaching that step.
        AAX_IPropertyMap* properties = component.NewPropertyMap();
        if (!properties) {
            Check(AAX_ERROR_NULL_OBJECT, kPropertiesNote);
            return;
        }
        int inputs = 1, outputs = 1;
        if (!forceMono)
            GetMainChannelCounts(layout, inputs, outputs);
        Check(properties->AddProperty(kManufacturerProperty,
                                      AsProperty(m_definition.getManufacturerCode())),
              kErrNote);
        Check(properties->AddProperty(kProductProperty, AsProperty(m_definition.getProductCode())),
              kErrNote);
        Check(properties->AddProperty(kNativeProperty, 1), kErrNote);
        Check(properties->AddProperty(kInputStemProperty, StemFormatOf(inputs, variant)), kErrNote);
        Check(properties->AddProperty(kOutputStemProperty, StemFormatOf(outputs, variant)),
              kErrNote);
        if (m_options.firstIdentifier) {
            const std::int32_t type = m_options.rawIdentifiers
                                          ? number
                                          : AsProperty(Tovik::Core::MakeFourCharCode(number));
            Check(properties->AddProperty(kFirstTypeProperty, type), kErrNote);
        }
        if (m_options.secondIdentifier) {
            // The offset keeps the two identifiers of a component apart: number 12 gives 12 and
            // 4108 as raw values, or the codes of 12 and 1012 as decimal characters. Decimal codes
            // hold four digits, so the number must stay at 8999 or below here.
            const std::int32_t type =
                m_options.rawIdentifiers ? number + 4096
                                         : AsProperty(Tovik::Core::MakeFourCharCode(number + 1000));
            Check(properties->AddProperty(kSecondTypeProperty, type), kErrNote);
            if (!m_options.suppressProperty110)
                Check(properties->AddProperty(kProperty110, 1), kErrNote);
        }
        // Comes last because the map is handed over here with its properties complete. Without a
        // registered procedure the component keeps its ports but the map is not attached.
        if (const AAX_ProcessProc process = GetProcessProc())
            Check(component.AddProcessProc(process, properties), kErrNote);
    }

    // The page-table folder and its ".xml" files, when the data folder has one.
    void AddPageTables(AAX_IEffectDescriptor& descriptor) {
        char* dataFolder = nullptr;
        Tovik::System::GetDataFolderPathOf(m_modulePath, dataFolder);
        Tovik::System::CPath folder;
        folder.Attach(dataFolder);
        folder.Append(kPageTablesFolder);
        // Page tables are optional: without the folder nothing is added and nothing is reported.
        if (!Tovik::System::FileExists(folder.GetString()))
            return;
        Check(descriptor.AddResourceInfo(AAX_eResource_PageTableFolder, folder.GetString()),
              kErrNote);
        Tovik::System::CDirectoryWalker walker(folder.GetString());
        for (walker.First(); !walker.IsEnd(); walker.Next()) {
            const char* name = walker.GetValue();
            // Looks at the last dot only, so "Gain.v2.xml" is taken and "Gain.xml.bak" is not. A
            // name without a dot gives null, which must be tested before the comparison; that
            // comparison is case-sensitive, so ".XML" is passed over.
            const char* extension = std::strrchr(name, '.');
            if (walker.IsFolder() || !extension || std::strcmp(extension, kPageTableExtension) != 0)
                continue;
            Check(descriptor.AddResourceInfo(AAX_eResource_PageTableFile, name), kErrNote);
        }
    }

    // Members are initialised in the order declared here, and m_names is built from m_product, so
    // it must stay below it.
    const SAAXPluginDefinition& m_definition;
    const SAAXDescribeOptions m_options;
    const Tovik::Audio::DSP::IConstFilterProductInfo& m_product;
    const char* m_modulePath;
    const std::vector<CCharString> m_names;
};

} // namespace

AAX_Result DescribeEffects(AAX_ICollection* collection) {
    // Read when the host asks for the description rather than when the routine is registered, so
    // the product and this routine may register in either order during static initialisation.
    const SAAXPluginDefinition* definition = GetPluginDefinition();
    if (!definition)
        return AAX_ERROR_NULL_OBJECT;
    // A named object, so it lives until the call that uses its path has returned.
    const Tovik::System::CModule module;
    return DescribeEffects(collection, *definition, module.GetPath());
}

AAX_Result DescribeEffects(AAX_ICollection* collection, const SAAXPluginDefinition& definition,
                           const char* modulePath) {
    // Both tests come before the describer is built, which dereferences the collection and calls
    // the definition's functions directly.
    if (!collection || !IsComplete(definition))
        return AAX_ERROR_NULL_OBJECT;
    return CDescriber(definition, modulePath).DescribeEffects(*collection);
}

namespace {

// The host-interface layer calls the describe routine from its registration entry.
const bool g_describeRegistered =
    (AAX_SetDescribeProc(static_cast<AAX_DescribeProc>(&DescribeEffects)), true);

} // namespace

} // namespace TovikExt::AAXPlugin
