/*
 * Describes a made-up product to a recording host and compares what the host was told: names,
 * properties, context fields, components, resources and the returned error. The definition
 * consists of plain function pointers, so the free functions below read the product's layouts and
 * options from globals that the fixture resets and tests change before describing. Describe writes
 * into the fixture's collection; tests that need a fresh or differently behaving host call
 * DescribeEffects with a collection of their own. Procedures registered in the library are swapped
 * for stubs and put back afterwards.
 */
#include "ext/aax/PluginDescribe.h"

#include "aax/EntryPoints.h"
#include "aax/RecordingDescription.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "ext/aax/DescribeTestSupport.h"
#include "ext/aax/PluginDefinition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace TovikExt::AAXPlugin;
using namespace Tovik::Platform::AAXHost;
using Tovik::Audio::DSP::CFilterProductInfo;
using Tovik::Audio::DSP::CProcessInfo;
using Tovik::Testing::Layout;
using Tovik::Testing::SetLayouts;

// What the test product's filter factory builds: a filter with these layouts (none: no filter).
CProcessInfo* g_layouts = nullptr;
// The version text 1.01 reaches the host as the number 1, and the two product names are the source
// of the five names the host receives.
CFilterProductInfo g_product("Orvalis Audio", "Orvalis's Fenno Wah", "1.01", nullptr, nullptr, 6,
                             "OV Fenno Wah");

// Plays the product's factory. The filter is handed over as a raw pointer and nothing here keeps
// it; a null result stands for a product whose filter cannot be built.
Tovik::Audio::DSP::IFilter* CreateFilter() {
    if (!g_layouts)
        return nullptr;
    auto* filter = new Tovik::Testing::CTestFilter;
    filter->ProcessInfo() = *g_layouts;
    return filter;
}
const Tovik::Audio::DSP::IConstFilterProductInfo& GetProductInfo() {
    return g_product;
}
// The effect's identifier is this text, a dot and the module's file name.
const char* GetBundleIdentifier() {
    return "com.orvalis";
}
// This code and the product code below return as properties 11 and 12 of a component.
std::uint32_t GetManufacturerCode() {
    return AAX_FourCC("orvl");
}
std::uint32_t GetProductCode() {
    return AAX_FourCC("FnWh");
}
// The product's defaults unless a test changes them.
Tovik::Audio::Plugin::AudioPluginOptions g_options;
// Overwrites the whole structure, so whatever the caller had filled in beforehand is replaced by
// the test's choice.
void GetPluginOptions(Tovik::Audio::Plugin::AudioPluginOptions& options) {
    options = g_options;
}

// Just the address of this stub matters: the tests compare it with the procedure pointer the host
// was offered. The same goes for the GUI stub.
AAX_IEffectParameters* CreateParameters() {
    return nullptr;
}
AAX_IEffectGUI* CreateGUI() {
    return nullptr;
}
void Process(AAX_SAlgorithmContext* const*, AAX_SAlgorithmContext* const*) {}

// Turns an identifier property into its four characters. An absent property gives a word instead
// of dereferencing an empty optional, so a mismatch stays readable.
std::string Code(std::optional<std::int32_t> property) {
    return property ? AAX_FourCCText(static_cast<AAX_CTypeID>(*property)) : "none";
}

class PluginDescribeTest : public ::testing::Test {
protected:
    PluginDescribeTest() {
        definition.createFilter = &CreateFilter;
        definition.getProductInfo = &GetProductInfo;
        definition.getBundleIdentifier = &GetBundleIdentifier;
        definition.getManufacturerCode = &GetManufacturerCode;
        definition.getProductCode = &GetProductCode;
        definition.getPluginOptions = &GetPluginOptions;
        // The options are global and would otherwise leak from one test into the next.
        g_options = {};
        // Points into this fixture object, which is why the destructor sets it back to null.
        g_layouts = &layouts;
        // What the library registered at load comes back after the test.
        registeredCreate = GetCreateEffectParametersProc();
        registeredGUI = GetCreateEffectGUIProc();
        registeredProcess = GetProcessProc();
        SetCreateEffectParametersProc(&CreateParameters);
        // Starting without a GUI lets one test check both states, before and after registration.
        SetCreateEffectGUIProc(nullptr);
        SetProcessProc(&Process);
        ACFStartup(&services);
        // The test's name is part of the path, so different tests running side by side do not
        // share a folder.
        folder =
            fs::temp_directory_path() /
            ("tovik-describe-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, since stray page tables would turn
        // up as resources.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // No file is created under this name. The path supplies the end of the effect identifier
        // and the name of the data folder.
        modulePath = (folder / "Fenno Wah.so").string();
    }
    ~PluginDescribeTest() override {
        // The host services are a member, so they are shut down while they still exist.
        ACFShutdown();
        SetCreateEffectParametersProc(registeredCreate);
        SetCreateEffectGUIProc(registeredGUI);
        SetProcessProc(registeredProcess);
        g_layouts = nullptr;
        fs::remove_all(folder);
    }

    AAX_Result Describe() { return DescribeEffects(&collection, definition, modulePath.c_str()); }
    // Call this after a successful description: a missing effect is reported by the expectation,
    // but the reference is formed all the same.
    const CRecordingEffectDescriptor& Effect() const {
        const CRecordingEffectDescriptor* effect =
            collection.FindEffect("com.orvalis.Fenno Wah.so");
        EXPECT_NE(effect, nullptr);
        return *effect;
    }
    // (property 13, property 14) of every component, in order.
    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto* component : Effect().Components())
            types.push_back(Code(component->ProcessProperties()->Find(13)) + "/" +
                            Code(component->ProcessProperties()->Find(14)));
        return types;
    }
    // Counts the failed assertions the host was told about by the text of their condition, which
    // closes the log entry: the note properties matches an entry ending in a comma, a space, that
    // word and a bracket. It reads the fixture's log, where the host services write even when
    // another collection is being described.
    std::size_t Assertions(const char* note) {
        std::size_t count = 0;
        for (const std::string& entry : collection.Log().Entries())
            count += entry.find("HandleAssertFailure(") == 0 &&
                     entry.find(std::string(", ") + note + ")") != std::string::npos;
        return count;
    }

    SAAXPluginDefinition definition;
    CProcessInfo layouts{2, 2};
    CRecordingCollection collection;
    // Needs the collection's log at construction, so it has to stay below the collection.
    CRecordingHostServices services{collection.Log()};
    fs::path folder;
    std::string modulePath;
    AAX_CreateEffectParametersProc registeredCreate = nullptr;
    AAX_CreateEffectGUIProc registeredGUI = nullptr;
    AAX_ProcessProc registeredProcess = nullptr;
};

TEST_F(PluginDescribeTest, TheStereoProductIsOneEffectWithItsNamesMakerAndOneComponent) {
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    ASSERT_EQ(collection.Effects().size(), 1u);
    const CRecordingEffectDescriptor& effect = Effect();
    // The names go from long to short: the full name, the short name twice, then abbreviations of
    // it with 8 and 4 characters.
    const std::vector<std::string> names = {"Orvalis's Fenno Wah", "OV Fenno Wah", "OV Fenno Wah",
                                            "OVFennWh", "OVFW"};
    EXPECT_EQ(effect.Names(), names);
    EXPECT_EQ(collection.PackageNames(), names);
    EXPECT_EQ(collection.ManufacturerName(), "Orvalis Audio");
    EXPECT_EQ(collection.PackageVersion(), 1u);
    EXPECT_EQ(effect.Categories(), std::vector<std::uint32_t>{8192});
    ASSERT_NE(effect.Properties(), nullptr);
    EXPECT_EQ(effect.Properties()->Properties(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{309, 1}}));
    EXPECT_TRUE(effect.Resources().empty()); // no page tables beside the module

    ASSERT_EQ(effect.Components().size(), 1u);
    const CRecordingComponentDescriptor& component = *effect.Components()[0];
    EXPECT_EQ(component.ProcessProc(), &Process);
    // The comparison covers order as well as values, so moving a property in the description
    // breaks this test.
    const std::vector<std::pair<std::int32_t, std::int32_t>> properties = {
        {11, static_cast<std::int32_t>(AAX_FourCC("orvl"))},
        {12, static_cast<std::int32_t>(AAX_FourCC("FnWh"))},
        {60, 1},
        {51, 0x00010002},
        {52, 0x00010002},
        {13, static_cast<std::int32_t>(AAX_FourCC("0000"))},
        {14, static_cast<std::int32_t>(AAX_FourCC("1000"))},
    };
    EXPECT_EQ(component.ProcessProperties()->Properties(), properties);
    // Data ports alone carry a packet size. The 8 bytes of field 1 are those of a pointer, which
    // is what the algorithm's address takes on a 64-bit platform.
    struct SField {
        int field;
        SContextField::EKind kind;
        std::uint32_t packetSize;
    } fields[] = {{0, SContextField::kDataInPort, 4},   {1, SContextField::kDataInPort, 8},
                  {2, SContextField::kAudioIn, 0},      {3, SContextField::kAudioOut, 0},
                  {4, SContextField::kBufferLength, 0}, {5, SContextField::kMIDINode, 0},
                  {6, SContextField::kMIDINode, 0}};
    // Checking the number first means that the lookups below also rule out surplus fields.
    ASSERT_EQ(component.Fields().size(), std::size(fields));
    for (const SField& f : fields) {
        const SContextField* declared = component.FindField(f.field);
        ASSERT_NE(declared, nullptr) << f.field;
        EXPECT_EQ(declared->kind, f.kind) << f.field;
        EXPECT_EQ(declared->packetSize, f.packetSize) << f.field;
    }
    EXPECT_EQ(component.FindField(5)->name, "Orvalis's Fenno Wah");
    EXPECT_EQ(component.FindField(5)->channelMask, 0xFFFFu);
    EXPECT_EQ(component.FindField(6)->nodeType, AAX_eMIDINode_Output);
    EXPECT_EQ(component.FindField(6)->name, "Orvalis's Fenno Wah Out");
    EXPECT_EQ(collection.Log().Count("HandleAssertFailure"), 0u);
}

TEST_F(PluginDescribeTest, TheEffectParametersAreOfferedAndNoGUIUntilOneIsRegistered) {
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    EXPECT_EQ(Effect().FindProcPtr(AAX_eProcSelector_EffectParameters),
              reinterpret_cast<AAX_ProcPtr>(&CreateParameters));
    EXPECT_EQ(Effect().FindProcPtr(AAX_eProcSelector_EffectGUI), nullptr);
    // One call shows that an unregistered GUI is left out altogether instead of being offered as a
    // null pointer.
    EXPECT_EQ(collection.Log().Count("AddProcPtr"), 1u);

    // The registered procedures are looked up while describing, so the same definition now yields
    // a GUI.
    SetCreateEffectGUIProc(&CreateGUI);
    CRecordingCollection withGUI;
    ASSERT_EQ(DescribeEffects(&withGUI, definition, modulePath.c_str()), AAX_SUCCESS);
    EXPECT_EQ(withGUI.Effects()[0].descriptor->FindProcPtr(AAX_eProcSelector_EffectGUI),
              reinterpret_cast<AAX_ProcPtr>(&CreateGUI));
}

TEST_F(PluginDescribeTest, EveryLayoutAndVariantBecomesAComponentWithItsIdentifiers) {
    // The layouts are listed out of channel order on purpose. Components come out sorted, yet
    // their identifiers keep the position in this list: 1/1 is entry 1 and becomes 0010, while 4/4
    // is entry 0 and becomes 0000, with 0001 for its second variant.
    SetLayouts(layouts, {Layout({4}, {4}), Layout({1}, {1}), Layout({2}, {2}), Layout({9}, {9})});
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    // Ordered 1/1, 2/2, 4/4; without the host's feature information neither the third 4/4
    // variant nor any 9/9 one.
    EXPECT_EQ(Types(),
              (std::vector<std::string>{"0010/1010", "0020/1020", "0000/1000", "0001/1001"}));

    CRecordingCollection told;
    told.RecordingDescriptionHost().SupportFeature(kStemFormatsFeature, 1);
    ASSERT_EQ(DescribeEffects(&told, definition, modulePath.c_str()), AAX_SUCCESS);
    std::vector<std::int32_t> inputStems;
    for (const auto* component : told.Effects()[0].descriptor->Components())
        inputStems.push_back(*component->ProcessProperties()->Find(51));
    // The low 16 bits of a stem format are its channel count, so 0x00140009 has nine. Once the
    // host reports the feature there are eight components: one mono, one stereo, three with 4
    // channels and three with 9.
    EXPECT_EQ(inputStems,
              (std::vector<std::int32_t>{0x00000001, 0x00010002, 0x00040004, 0x00030004, 0x000E0004,
                                         0x00140009, 0x00120009, 0x00170009}));
}

TEST_F(PluginDescribeTest, OptionsChooseRawIdentifiersTheHostThreadAndProperty110) {
    SetLayouts(layouts, {Layout({1}, {1}), Layout({4}, {4})});
    g_options.editorOption5 = true;  // raw identifiers
    g_options.editorOption4 = false; // property 110 not suppressed
    g_options.editorOption6 = true;  // host thread
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    std::vector<std::vector<std::int32_t>> identifiers;
    for (const auto* component : Effect().Components()) {
        const auto* properties = component->ProcessProperties();
        // Dereferencing requires all three properties to be present, which the options set above
        // bring about.
        identifiers.push_back(
            {*properties->Find(13), *properties->Find(14), *properties->Find(110)});
    }
    // Layout index + variant × 2 configurations; the second identifier 4096 above.
    EXPECT_EQ(identifiers,
              (std::vector<std::vector<std::int32_t>>{{0, 4096, 1}, {1, 4097, 1}, {3, 4099, 1}}));
    // The default description has property 309 alone, so 308 comes from the options.
    EXPECT_EQ(Effect().Properties()->Find(308), 1);

    // The three options set earlier stay as they are; switching off these two is enough to remove
    // both identifiers and property 110 with them.
    g_options.editorOption2 = false;
    g_options.editorOption3 = false;
    CRecordingCollection plain;
    ASSERT_EQ(DescribeEffects(&plain, definition, modulePath.c_str()), AAX_SUCCESS);
    const auto* properties = plain.Effects()[0].descriptor->Components()[0]->ProcessProperties();
    EXPECT_FALSE(properties->Find(13) || properties->Find(14) || properties->Find(110));
}

TEST_F(PluginDescribeTest, ASideChainAndAuxiliaryOutputsAreDeclared) {
    // The same main counts twice: the layout with the side chain is the one described.
    SetLayouts(layouts, {Layout({2}, {2, 2, 1}), Layout({2, 1}, {2, 2, 1})});
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    ASSERT_EQ(Effect().Components().size(), 1u);
    const CRecordingComponentDescriptor& component = *Effect().Components()[0];
    ASSERT_NE(component.FindField(7), nullptr);
    EXPECT_EQ(component.FindField(7)->kind, SContextField::kSideChainIn);
    // The third character is the layout's position, so this is entry 1, the one with the side
    // chain, and not the first match.
    EXPECT_EQ(Code(component.ProcessProperties()->Find(13)), "0010");
    EXPECT_EQ(Effect().Properties()->Find(116), 1);
    // The first output bus is the main one and belongs to property 52; the stereo and mono busses
    // after it are the auxiliary outputs.
    ASSERT_EQ(component.AuxOutputStems().size(), 2u);
    EXPECT_EQ(component.AuxOutputStems()[0].stemFormat, 0x00010002);
    EXPECT_EQ(component.AuxOutputStems()[0].name, "Out 1");
    EXPECT_EQ(component.AuxOutputStems()[1].stemFormat, 0x00000001);
}

TEST_F(PluginDescribeTest, AnAuxiliaryOutputOfAnotherWidthKeepsTheFirstVariant) {
    SetLayouts(layouts, {Layout({4}, {4, 6})});
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    ASSERT_EQ(Effect().Components().size(), 2u);
    const CRecordingComponentDescriptor& second = *Effect().Components()[1];
    // Variants follow the main width of 4: the first component has 0x00040004, this one
    // 0x00030004. The 6-channel auxiliary output has no part in that choice and keeps its own
    // first format.
    EXPECT_EQ(second.ProcessProperties()->Find(52), 0x00030004);
    ASSERT_EQ(second.AuxOutputStems().size(), 1u);
    EXPECT_EQ(second.AuxOutputStems()[0].stemFormat, 0x00060006);
}

TEST_F(PluginDescribeTest, PageTablesComeFromTheDataFolderBesideTheModule) {
    // The folder name is the module's file name without its extension, followed by a space and the
    // word data.
    const fs::path tables = folder / "Fenno Wah data" / "PageTables";
    // A directory with a matching name must not be taken for a page table. The other decoys are an
    // extension in capitals and a text file, which leaves a.xml.
    fs::create_directories(tables / "c.xml");
    std::ofstream(tables / "a.xml") << "<PageTables/>";
    std::ofstream(tables / "b.XML") << "<PageTables/>";
    std::ofstream(tables / "notes.txt") << "";
    ASSERT_EQ(Describe(), AAX_SUCCESS);
    const auto& resources = Effect().Resources();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].type, AAX_eResource_PageTableFolder);
    EXPECT_EQ(fs::path(resources[0].text), tables);
    EXPECT_EQ(resources[1].type, AAX_eResource_PageTableFile);
    // The file is given by its bare name, since the folder was already declared in the resource
    // before it.
    EXPECT_EQ(resources[1].text, "a.xml");
}

TEST_F(PluginDescribeTest, MissingObjectsFailTheDescription) {
    g_layouts = nullptr;
    EXPECT_EQ(Describe(), AAX_ERROR_NULL_OBJECT);
    // Restored so that the failures below have a single cause each and not a missing filter.
    g_layouts = &layouts;

    // Each forced failure gets its own collection, which keeps it out of the fixture's log and
    // away from the later checks.
    CRecordingCollection noDescriptor;
    noDescriptor.Log().FailOn("NewDescriptor", AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(DescribeEffects(&noDescriptor, definition, modulePath.c_str()),
              AAX_ERROR_NULL_OBJECT);

    CRecordingCollection noComponent;
    noComponent.Log().FailOn("NewComponentDescriptor", AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(DescribeEffects(&noComponent, definition, modulePath.c_str()), AAX_ERROR_NULL_OBJECT);
    // The effect is not added when one of its components cannot be made, so the host does not end
    // up with a partial entry.
    EXPECT_TRUE(noComponent.Effects().empty());

    // Works on a copy, because the complete definition is needed again for the null collection.
    SAAXPluginDefinition incomplete = definition;
    incomplete.getProductCode = nullptr;
    EXPECT_EQ(DescribeEffects(&collection, incomplete, modulePath.c_str()), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(DescribeEffects(nullptr, definition, modulePath.c_str()), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(collection.Effects().empty());
}

TEST_F(PluginDescribeTest, AProductWithoutAUsableLayoutIsNotDescribed) {
    SetLayouts(layouts, {Layout({17}, {17})});
    EXPECT_EQ(Describe(), AAX_ERROR_UNIMPLEMENTED);
    // The same 9/9 layout is described once a host reports the stem format feature; without it no
    // variant remains.
    SetLayouts(layouts, {Layout({9}, {9})}); // formats this host does not take
    EXPECT_EQ(Describe(), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_TRUE(collection.Effects().empty());
    // The refusal comes before a component is added, not after.
    EXPECT_EQ(collection.Log().Count("AddComponent"), 0u);
}

TEST_F(PluginDescribeTest, FailingHostCallsAreReportedAndTheDescriptionGoesOn) {
    collection.Log().FailOn("AddName", AAX_ERROR_INVALID_ARGUMENT);
    collection.Log().FailOn("AddEffect", AAX_ERROR_INVALID_ID);
    // The error of adding the effect decides the result; the failed names before it are reported
    // but do not change it.
    EXPECT_EQ(Describe(), AAX_ERROR_INVALID_ID);
    // One report for each of the effect's five names, and one more below for adding the effect.
    EXPECT_EQ(Assertions("err == AAX_SUCCESS"), 5u);
    EXPECT_EQ(Assertions("result == AAX_SUCCESS"), 1u);
    EXPECT_EQ(collection.ManufacturerName(), "Orvalis Audio");
    // The package's own five names were still taken, so the failures concerned the effect's names.
    EXPECT_EQ(collection.PackageNames().size(), 5u);
    for (const std::string& entry : collection.Log().Entries()) {
        if (entry.find("HandleAssertFailure(") == 0) {
            EXPECT_NE(entry.find("PluginDescribe.cpp, "), std::string::npos) << entry;
        }
    }

    // Without property maps the component gets no process procedure, and the effect is still
    // described.
    CRecordingCollection noMaps;
    noMaps.Log().FailOn("NewPropertyMap", AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(DescribeEffects(&noMaps, definition, modulePath.c_str()), AAX_SUCCESS);
    // Looks in the fixture's log although another collection was described, because assertion
    // reports go through the host services.
    EXPECT_EQ(Assertions("properties"), 1u);
    ASSERT_EQ(noMaps.Effects().size(), 1u);
    EXPECT_EQ(noMaps.Effects()[0].descriptor->Components()[0]->ProcessProc(), nullptr);
}

TEST_F(PluginDescribeTest, TheEntryPointDescribesWithTheRegisteredDefinition) {
    SetPluginDefinition(nullptr);
    // The entry point takes no definition as an argument, so with none registered it has nothing
    // to describe and reports a null object.
    EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_ERROR_NULL_OBJECT);
    SetPluginDefinition(&definition);
    ASSERT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
    // The definition is a member of the fixture, so the library must not keep its address beyond
    // this test.
    SetPluginDefinition(nullptr);
    ASSERT_EQ(collection.Effects().size(), 1u);
    // The identifier ends with the file name of the library that holds the adapter.
    EXPECT_EQ(collection.Effects()[0].identifier, "com.orvalis.libtovik.so");
}

} // namespace
