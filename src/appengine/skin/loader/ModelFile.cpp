/*
 * Runs a whole model load on two stack objects, letting the caller adjust the loader before the
 * first pass.
 */
#include "appengine/skin/loader/ModelFile.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/reader/SkinParser.h"

namespace Tovik::AppEngine {

bool LoadModelFile(const char* path, ISkinModel& model, Core::IMessageLog* log,
                   ModelFilePreparation preparation) {
    if (!path)
        return false;
    CSkinParser reader(log);
    // Declared after the reader it borrows, so it is destroyed first, while that reader still
    // exists.
    CSkinModelFactory factory(log, &reader, &model, nullptr);
    if (preparation)
        preparation(factory, path);
    return factory.ParseModel(path, true);
}

} // namespace Tovik::AppEngine
