/*
 * Creates the files that image tests read: a temporary folder removed with its object, and small
 * PNG, BMP and text files. PNGs go through libpng, while BMPs are assembled byte by byte in a
 * string and written out as text is.
 */
#include "ImageFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace DrawingTest {

CTempFolder::CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-images-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so the string holds the real folder
    // name only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "no temporary folder";
    m_folder = pattern;
}

CTempFolder::~CTempFolder() {
    // With an error code remove_all reports a failed removal there, not by an exception that would
    // escape the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

// Takes the pixels row by row from the top, alpha in the highest byte, then red, green and blue;
// there must be at least width * height of them.
void WritePNG(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this function only, so the caller carries on without the
    // file.
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            // PNG wants red, green, blue, alpha: 0x80FF0000 becomes FF 00 00 80. Colours are not
            // multiplied by alpha.
            row[4 * x] = static_cast<png_byte>(p >> 16);
            row[4 * x + 1] = static_cast<png_byte>(p >> 8);
            row[4 * x + 2] = static_cast<png_byte>(p);
            row[4 * x + 3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void WritePNG(const std::string& path, int width, int height, std::uint32_t pixel) {
    WritePNG(path, width, height,
             std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, pixel));
}

namespace {

// Appends the lowest bytes first, as BMP requires: 0x4D42 in two bytes comes out as 42 4D, the
// letters BM.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

} // namespace

void WriteBMP(const std::string& path, int width, int height, std::uint32_t colour) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string file;
    Put(file, 0x4D42, 2);
    Put(file, 54 + rowBytes * height, 4);
    Put(file, 0, 4);
    // The pixels start after 54 bytes: a file header of 14 and an info header of 40, whose last 24
    // are the zeros written below.
    Put(file, 54, 4);
    Put(file, 40, 4);
    Put(file, width, 4);
    Put(file, height, 4);
    Put(file, 1, 2);
    Put(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(file, 0, 4);
    // BMP stores the bottom row first for a positive height, which makes no difference with a
    // single colour.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Put(file, colour, 3); // blue, green, red in memory
        for (int pad = width * 3; pad < rowBytes; ++pad)
            file.push_back(0);
    }
    WriteText(path, file);
}

void WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends and image bytes exactly as given, which WriteBMP depends on.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace DrawingTest
