#pragma once

#include "core/text/NamedAttributes.h"
#include "core/text/WideCharConverter.h"

namespace Tovik::AppEngine {

// The attributes of one element as the XML parser delivers them (UTF-16 names and values), kept
// as UTF-8 copies. A later value for a name already present replaces the earlier one. One thread
// at a time; allocates.
class CXMLNamedAttributes : public Containers::CNamedAttributes {
public:
    using Containers::CNamedAttributes::SetAttribute;
    virtual void SetAttribute(const char16_t* name, const char16_t* value);

private:
    System::CWideCharConverter m_nameConverter;
    System::CWideCharConverter m_valueConverter;
};

} // namespace Tovik::AppEngine
