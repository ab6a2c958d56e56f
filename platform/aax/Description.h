#pragma once

#include "aax/Context.h"
#include "aax/Types.h"

#include <cstdint>

// The interfaces through which a plug-in describes its effects to the host. The host implements
// them (RecordingDescription.h holds the implementation that our host program and the tests
// use) and hands the collection to the library's describe entry (EntryPoints.h). The plug-in
// calls them on the host's main thread while describing; nothing here is used afterwards.
//
// Ownership: the collection owns every descriptor and property map it creates, including those
// the plug-in never adds. Feature information is the one object the caller deletes.

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// The two creation procedures an effect descriptor registers, told apart by their selector.
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();
// Either procedure as it travels through AddProcPtr; cast back by selector.
using AAX_ProcPtr = void (*)();

// Numbered properties of an effect or a component (identifiers and values are the host's).
class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(std::int32_t identifier, std::int32_t value) = 0;
};

// One processing component of an effect: its algorithm-context fields, stems, MIDI nodes,
// properties and process procedure.
class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result AddDataInPort(int field, std::uint32_t packetSize,
                                     std::int32_t portType) = 0;
    virtual AAX_Result AddAudioIn(int field) = 0;
    virtual AAX_Result AddAudioOut(int field) = 0;
    virtual AAX_Result AddAudioBufferLength(int field) = 0;
    virtual AAX_Result AddSideChainIn(int field) = 0;
    virtual AAX_Result AddAuxOutputStem(int field, std::int32_t stemFormat, const char* name) = 0;
    virtual AAX_Result AddMIDINode(int field, AAX_EMIDINodeType type, const char* name,
                                   std::uint32_t channelMask) = 0;
    // A new, empty property map owned by the collection; null when the host has none to give.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    // The process procedure and the properties it runs under (a map from NewPropertyMap).
    virtual AAX_Result AddProcessProc(AAX_ProcessProc proc, AAX_IPropertyMap* properties) = 0;
};

// One effect: names, category, creation procedures, properties, resources and components.
class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    virtual AAX_Result AddCategory(std::uint32_t categoryMask) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddProcPtr(AAX_ProcPtr proc, AAX_EProcSelector selector) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
    virtual AAX_Result AddResourceInfo(AAX_EResourceType type, const char* text) = 0;
    // A new component descriptor owned by the collection; null when the host has none to give.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
};

// What the host tells about one optional feature; deleted by whoever asked for it.
class AAX_IFeatureInfo {
public:
    virtual ~AAX_IFeatureInfo() = default;
    // The host's support level of the feature (0 none; higher numbers more support).
    virtual AAX_Result GetSupportLevel(std::int32_t& level) const = 0;
};

// The host's answers about itself during a description.
class AAX_IDescriptionHost {
public:
    virtual ~AAX_IDescriptionHost() = default;
    // A new feature-information object for the identifier (a GUID text), or null when the host
    // does not know the feature. The caller deletes it.
    virtual AAX_IFeatureInfo* AcquireFeatureInfo(const char* featureIdentifier) const = 0;
};

// The plug-in's whole description: the effects and the package they come in.
class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    // Null when the host offers no description host.
    virtual AAX_IDescriptionHost* DescriptionHost() = 0;
    // A new effect descriptor owned by the collection; null when the host has none to give.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectIdentifier, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};

// Services the host offers the plug-in for its whole life (given to the startup entry).
class AAX_IHostServices {
public:
    virtual ~AAX_IHostServices() = default;
    // A failed expectation inside the plug-in: source file, line and the expression's text.
    virtual AAX_Result HandleAssertFailure(const char* file, std::int32_t line,
                                           const char* note) = 0;
};
