/*
 * Passes a preset file's path and index to its owner for loading, and takes the preset's display
 * name from the path.
 */
#include "audio/plugin/XMLPresetFile.h"

#include "core/files/Path.h"

namespace Tovik::Audio::Plugin {

bool CXMLPresetFile::Load(const char* context) {
    return m_owner && m_owner->LoadPresetFile(m_path, context ? context : "Preset", m_index);
}

void CXMLPresetFile::SetPath(int index, const char* path) {
    m_index = index;
    m_path = path;
    m_name.Attach(System::CPath(path).GetFileNameWithoutExtension());
}

} // namespace Tovik::Audio::Plugin
