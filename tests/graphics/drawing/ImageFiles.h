#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DrawingTest {

// A folder of its own under the system's temporary folder, removed with the object.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

private:
    std::filesystem::path m_folder;
};

// Image files made by the tests. Pixels are 0xAARRGGBB, straight alpha, rows top-down.
void WritePNG(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);
// A uniform PNG image.
void WritePNG(const std::string& path, int width, int height, std::uint32_t pixel);
// A 24-bit BMP file of one colour (0xRRGGBB).
void WriteBMP(const std::string& path, int width, int height, std::uint32_t colour);
void WriteText(const std::string& path, const std::string& text);

} // namespace DrawingTest
