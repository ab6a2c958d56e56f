#pragma once

namespace Tovik::DataModel::Objects {

class IDynamicPropertyValue;

// Loads the value of a custom property from a file of its own (a plug-in file, a sample, ...).
// Loader classes are registered with the class registry under this interface and found by the
// file type's attribute name through a named runtime factory; the property's metadata asks the
// loader for the file the user picked.
//
// Load returns a new value that the caller owns and deletes through its interface, or null when
// the file cannot be read. Not for the audio thread (it reads files and allocates).
class IDynamicPropertyValueLoader {
public:
    static constexpr const char* InterfaceGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";

    virtual IDynamicPropertyValue* Load(const char* path) = 0;

    virtual ~IDynamicPropertyValueLoader() = default;
};

} // namespace Tovik::DataModel::Objects

namespace Tovik::DataModel::Objects {

// Saves the value of a custom property into a file of its own; found like the loader, by the
// file type's attribute name. Save reads the value only (the caller keeps it) and answers whether
// the file was written. Not for the audio thread.
class IDynamicPropertyValueSaver {
public:
    static constexpr const char* InterfaceGUID = "{07868611-591A-4A07-8231-FCC096AFD03C}";

    virtual bool Save(const IDynamicPropertyValue& value, const char* path) = 0;

    virtual ~IDynamicPropertyValueSaver() = default;
};

} // namespace Tovik::DataModel::Objects
