#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Tovik::Tests {

// A fresh folder under the system's temporary folder, removed with everything in it (links are
// removed, never followed) when the object ends.
class CTempFolder {
public:
    CTempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovik-files-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
        EXPECT_FALSE(m_path.empty()) << "no temporary folder";
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(*this / relative);
    }
    void MakeFile(const std::string& relative, const std::string& content = "") const {
        std::filesystem::path file = *this / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    }
    void MakeLink(const std::string& relative, const std::string& target) const {
        std::filesystem::create_directory_symlink(target, *this / relative);
    }

private:
    std::string m_path;
};

// Sets (or, for null, removes) an environment variable for the life of the object and puts the
// previous value back afterwards.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const char* value)
        : m_name(name) {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CScopedEnvironment() {
        if (m_previous)
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// A temporary folder that holds the user's home ("home" inside it) for the life of the object,
// with the XDG folder variables unset, so that the user's folders default under that home.
class CTempHome : public CTempFolder {
private:
    CScopedEnvironment m_home{"HOME", (*this / "home").c_str()};
    CScopedEnvironment m_config{"XDG_CONFIG_HOME", nullptr};
    CScopedEnvironment m_documents{"XDG_DOCUMENTS_DIR", nullptr};
};

} // namespace Tovik::Tests
