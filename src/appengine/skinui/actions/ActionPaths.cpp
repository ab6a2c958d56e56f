/*
 * Helpers that turn attribute text into normalised paths and folder lists, and write model values
 * as one bracketed gesture. Null pointers are accepted throughout, so callers pass unlinked
 * objects without testing them first.
 */
#include "appengine/skinui/actions/ActionPaths.h"

#include "core/files/Path.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <cmath>

namespace Tovik::AppEngine::GUIActions {

Core::CCharString NormalizeActionPath(const char* path) {
    System::CPath normalized(path ? path : "");
    normalized.Normalize();
    return normalized.GetString();
}

System::FolderList ReadRootFolders(const char* list) {
    System::FolderList folders;
    if (list && *list)
        System::AddFoldersFromList(folders, NormalizeActionPath(list), ';');
    return folders;
}

int GetRootIndex(const DataModel::IConstCaptureParam* parameter,
                 const System::FolderList* folders) {
    if (!parameter)
        return -1;
    const double value = std::trunc(parameter->GetValue());
    // The negated test also turns NaN away, and the upper bound keeps the cast to int defined.
    // With two folders, 1.9 truncates to 1 and is valid, 2.0 gives -1, and -0.4 truncates to zero
    // and selects the first folder.
    if (!(value >= 0 && value < 1e6))
        return -1;
    const int index = static_cast<int>(value);
    return folders && index >= static_cast<int>(folders->size()) ? -1 : index;
}

void SetParamBracketed(DataModel::ICaptureParam* parameter, double value) {
    if (!parameter)
        return;
    parameter->BeginCapture();
    parameter->SetValue(value);
    parameter->EndCapture();
}

void SetStringBracketed(DataModel::ICaptureString* string, const char* value) {
    if (!string)
        return;
    string->BeginCapture();
    string->SetValue(value);
    string->EndCapture();
}

} // namespace Tovik::AppEngine::GUIActions
