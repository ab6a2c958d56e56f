#pragma once

#include "aax/CallLog.h"
#include "aax/Description.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The host side of a description, as our host program and the tests use it: every call is
// recorded in the collection's call log, and what the plug-in described stays readable as plain
// data. A test makes any operation fail through the log (CCallLog::FailOn; the operation names are
// those of the interfaces, e.g. "AddName", "NewDescriptor").
//
// Ownership: the collection owns its log and every descriptor and map it hands out. One thread.

namespace Tovik::Platform::AAXHost {

class CRecordingPropertyMap final : public AAX_IPropertyMap {
public:
    explicit CRecordingPropertyMap(CCallLog& log)
        : m_log(log) {}

    AAX_Result AddProperty(std::int32_t identifier, std::int32_t value) override;

    // In the order they were added (an identifier added twice appears twice).
    const std::vector<std::pair<std::int32_t, std::int32_t>>& Properties() const {
        return m_properties;
    }
    // The last value added under the identifier.
    std::optional<std::int32_t> Find(std::int32_t identifier) const;

private:
    CCallLog& m_log;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_properties;
};

// One declared algorithm-context field.
struct SContextField {
    enum EKind { kDataInPort, kAudioIn, kAudioOut, kBufferLength, kSideChainIn, kMIDINode };
    EKind kind = kDataInPort;
    int field = 0;
    std::uint32_t packetSize = 0;                     // data-in ports
    std::int32_t portType = 0;                        // data-in ports
    AAX_EMIDINodeType nodeType = AAX_eMIDINode_Input; // MIDI nodes
    std::string name;                                 // MIDI nodes
    std::uint32_t channelMask = 0;                    // MIDI nodes
};

struct SAuxOutputStem {
    int field = 0;
    std::int32_t stemFormat = 0;
    std::string name;
};

class CRecordingComponentDescriptor final : public AAX_IComponentDescriptor {
public:
    CRecordingComponentDescriptor(CCallLog& log,
                                  std::vector<std::unique_ptr<CRecordingPropertyMap>>& maps)
        : m_log(log)
        , m_maps(maps) {}

    AAX_Result AddDataInPort(int field, std::uint32_t packetSize, std::int32_t portType) override;
    AAX_Result AddAudioIn(int field) override;
    AAX_Result AddAudioOut(int field) override;
    AAX_Result AddAudioBufferLength(int field) override;
    AAX_Result AddSideChainIn(int field) override;
    AAX_Result AddAuxOutputStem(int field, std::int32_t stemFormat, const char* name) override;
    AAX_Result AddMIDINode(int field, AAX_EMIDINodeType type, const char* name,
                           std::uint32_t channelMask) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc(AAX_ProcessProc proc, AAX_IPropertyMap* properties) override;

    const std::vector<SContextField>& Fields() const { return m_fields; }
    const SContextField* FindField(int field) const;
    const std::vector<SAuxOutputStem>& AuxOutputStems() const { return m_auxStems; }
    AAX_ProcessProc ProcessProc() const { return m_processProc; }
    // The properties the process procedure was added with; null before.
    const CRecordingPropertyMap* ProcessProperties() const { return m_processProperties; }

private:
    AAX_Result AddField(SContextField field, std::string call);

    CCallLog& m_log;
    std::vector<std::unique_ptr<CRecordingPropertyMap>>& m_maps;
    std::vector<SContextField> m_fields;
    std::vector<SAuxOutputStem> m_auxStems;
    AAX_ProcessProc m_processProc = nullptr;
    const CRecordingPropertyMap* m_processProperties = nullptr;
};

struct SResourceInfo {
    AAX_EResourceType type = AAX_eResource_PageTableFile;
    std::string text;
};

class CRecordingEffectDescriptor final : public AAX_IEffectDescriptor {
public:
    CRecordingEffectDescriptor(
        CCallLog& log, std::vector<std::unique_ptr<CRecordingPropertyMap>>& maps,
        std::vector<std::unique_ptr<CRecordingComponentDescriptor>>& components)
        : m_log(log)
        , m_maps(maps)
        , m_ownedComponents(components) {}

    AAX_Result AddCategory(std::uint32_t categoryMask) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result AddProcPtr(AAX_ProcPtr proc, AAX_EProcSelector selector) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override;
    AAX_Result AddResourceInfo(AAX_EResourceType type, const char* text) override;
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;

    const std::vector<std::uint32_t>& Categories() const { return m_categories; }
    const std::vector<std::string>& Names() const { return m_names; }
    AAX_ProcPtr FindProcPtr(AAX_EProcSelector selector) const;
    const CRecordingPropertyMap* Properties() const { return m_properties; }
    const std::vector<SResourceInfo>& Resources() const { return m_resources; }
    // The components added, in order.
    const std::vector<const CRecordingComponentDescriptor*>& Components() const {
        return m_components;
    }

    // Run the creation procedures registered with selectors 0 and 1; null when none was. The
    // caller owns the object and deletes it (after uninitialising it).
    AAX_IEffectParameters* CreateEffectParameters() const;
    AAX_IEffectGUI* CreateEffectGUI() const;

private:
    CCallLog& m_log;
    std::vector<std::unique_ptr<CRecordingPropertyMap>>& m_maps;
    std::vector<std::unique_ptr<CRecordingComponentDescriptor>>& m_ownedComponents;
    std::vector<std::uint32_t> m_categories;
    std::vector<std::string> m_names;
    std::map<AAX_EProcSelector, AAX_ProcPtr> m_procs;
    const CRecordingPropertyMap* m_properties = nullptr;
    std::vector<SResourceInfo> m_resources;
    std::vector<const CRecordingComponentDescriptor*> m_components;
};

class CRecordingDescriptionHost final : public AAX_IDescriptionHost {
public:
    explicit CRecordingDescriptionHost(CCallLog& log)
        : m_log(log) {}

    AAX_IFeatureInfo* AcquireFeatureInfo(const char* featureIdentifier) const override;
    // Makes the host know the feature, with that support level.
    void SupportFeature(const std::string& featureIdentifier, std::int32_t level);

private:
    CCallLog& m_log;
    std::map<std::string, std::int32_t, std::less<>> m_features;
};

class CRecordingCollection final : public AAX_ICollection {
public:
    CRecordingCollection();
    ~CRecordingCollection() override;

    AAX_IDescriptionHost* DescriptionHost() override;
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectIdentifier, AAX_IEffectDescriptor* effect) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(std::uint32_t version) override;

    CCallLog& Log() { return m_log; }
    // The description host is offered unless switched off.
    void OfferDescriptionHost(bool offer) { m_offerDescriptionHost = offer; }
    CRecordingDescriptionHost& RecordingDescriptionHost() { return m_descriptionHost; }

    struct SEffect {
        std::string identifier;
        const CRecordingEffectDescriptor* descriptor = nullptr;
    };
    const std::vector<SEffect>& Effects() const { return m_effects; }
    const CRecordingEffectDescriptor* FindEffect(const std::string& identifier) const;
    const std::string& ManufacturerName() const { return m_manufacturer; }
    const std::vector<std::string>& PackageNames() const { return m_packageNames; }
    std::uint32_t PackageVersion() const { return m_packageVersion; }

private:
    CCallLog m_log;
    CRecordingDescriptionHost m_descriptionHost;
    bool m_offerDescriptionHost = true;
    std::vector<std::unique_ptr<CRecordingPropertyMap>> m_maps;
    std::vector<std::unique_ptr<CRecordingComponentDescriptor>> m_components;
    std::vector<std::unique_ptr<CRecordingEffectDescriptor>> m_descriptors;
    std::vector<SEffect> m_effects;
    std::string m_manufacturer;
    std::vector<std::string> m_packageNames;
    std::uint32_t m_packageVersion = 0;
};

// Host services that record each assertion ("HandleAssertFailure(file, line, note)").
class CRecordingHostServices final : public AAX_IHostServices {
public:
    explicit CRecordingHostServices(CCallLog& log)
        : m_log(log) {}
    AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note) override;

private:
    CCallLog& m_log;
};

} // namespace Tovik::Platform::AAXHost
