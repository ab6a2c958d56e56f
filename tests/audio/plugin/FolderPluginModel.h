#pragma once

#include "audio/plugin/AudioPluginModel.h"

#include <string>

namespace Tovik::Testing {

// A plug-in model whose files are those of a folder the test gives (without a trailing '/'):
// "model.model", "shared.model", "global.model", and "user" for the user's data.
class CFolderPluginModel : public Audio::Plugin::CAudioPluginModel {
public:
    explicit CFolderPluginModel(std::string folder)
        : CAudioPluginModel(nullptr)
        , m_folder(std::move(folder)) {}

protected:
    void GetModelFilePath(std::string& path) const override { path = m_folder + "/model.model"; }
    void GetSharedModelFilePath(std::string& path) const override {
        path = m_folder + "/shared.model";
    }
    void GetGlobalModelFilePath(std::string& path) const override {
        path = m_folder + "/global.model";
    }
    void GetUserDataFolder(std::string& path) const override { path = m_folder + "/user"; }

private:
    std::string m_folder;
};

} // namespace Tovik::Testing
