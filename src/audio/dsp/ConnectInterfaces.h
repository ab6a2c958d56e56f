#pragma once

#include "core/runtime/TypeInfo.h"

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::Audio::Plugin {

// Answered by dynamic objects (custom property values) that read metadata items of the property
// that holds them. The factory stays valid until DisconnectMetadata or until the object goes;
// objects it creates go back to it with DestroyObject.
class IMetadataConnect {
public:
    virtual void ConnectMetadata(Runtime::INamedObjectsFactory& metadata) = 0;
    virtual void DisconnectMetadata() = 0;
    virtual ~IMetadataConnect() = default;
};

// Answered by dynamic objects that use the plug-in's named objects (the plug-in model's objects,
// as multi-thread proxies). The factory may live only for the call of ConnectPreferences: an
// object that needs named objects creates them then.
class IPreferencesConnect {
public:
    virtual void ConnectPreferences(Runtime::INamedObjectsFactory& namedObjects) = 0;
    virtual void DisconnectPreferences() = 0;
    virtual ~IPreferencesConnect() = default;
};

} // namespace Tovik::Audio::Plugin

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<Audio::Plugin::IMetadataConnect> {
    static constexpr const char* Name = "IMetadataConnect";
    static constexpr const char* GUID = "{0C7CC0AC-17AF-464C-B487-4463DAC47516}";
};

template <>
struct TTypeInfoTraits<Audio::Plugin::IPreferencesConnect> {
    static constexpr const char* Name = "IPreferencesConnect";
    static constexpr const char* GUID = "{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}";
};

} // namespace Tovik::Runtime
