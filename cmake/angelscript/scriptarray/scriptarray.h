// The packaged file-system add-on names its neighbours as they sit in the library's source tree
// ("../scriptarray/scriptarray.h"); the package puts every add-on header in one folder.
#pragma once
#include <angelscript/scriptarray.h>
