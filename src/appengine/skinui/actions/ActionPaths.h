#pragma once

#include "core/CharString.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

// Small steps the GUI actions share: paths as attributes give them, the preferred root folder
// and a parameter written as one gesture. The model's thread.
namespace Tovik::AppEngine::GUIActions {

// The path normalised ("" for null).
Core::CCharString NormalizeActionPath(const char* path);
// The root folders of a ";"-separated list: the text normalised as a whole, then split.
System::FolderList ReadRootFolders(const char* list);
// The parameter's value truncated to an integer, or -1 when there is no parameter, the value is
// out of range or (with folders) no valid index into them.
int GetRootIndex(const DataModel::IConstCaptureParam* parameter,
                 const System::FolderList* folders = nullptr);
// Sets the value between BeginCapture and EndCapture; nothing without a parameter.
void SetParamBracketed(DataModel::ICaptureParam* parameter, double value);
void SetStringBracketed(DataModel::ICaptureString* string, const char* value);

} // namespace Tovik::AppEngine::GUIActions
