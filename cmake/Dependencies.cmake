# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
# Heavy headers stay out of widely included headers: link these only where a .cpp uses them.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)

add_library(tovik_dep_boost INTERFACE)
target_link_libraries(tovik_dep_boost INTERFACE Boost::headers)

add_library(tovik_dep_utf8 INTERFACE)
target_link_libraries(tovik_dep_utf8 INTERFACE utf8cpp)

add_library(tovik_dep_tinyxml2 INTERFACE)
target_link_libraries(tovik_dep_tinyxml2 INTERFACE tinyxml2::tinyxml2)

pkg_check_modules(EIGEN3 REQUIRED IMPORTED_TARGET eigen3)
add_library(tovik_dep_eigen INTERFACE)
target_link_libraries(tovik_dep_eigen INTERFACE PkgConfig::EIGEN3)

pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
add_library(tovik_dep_samplerate INTERFACE)
target_link_libraries(tovik_dep_samplerate INTERFACE PkgConfig::SAMPLERATE)

# The window system draws with cairo over pixman and reads and writes PNG images.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(tovik_dep_cairo INTERFACE)
target_link_libraries(tovik_dep_cairo INTERFACE PkgConfig::CAIRO)

pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_library(tovik_dep_pixman INTERFACE)
target_link_libraries(tovik_dep_pixman INTERFACE PkgConfig::PIXMAN)

pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
add_library(tovik_dep_png INTERFACE)
target_link_libraries(tovik_dep_png INTERFACE PkgConfig::PNG)

# Fonts: fontconfig resolves face names to files, FreeType reads them, cairo-ft draws with them.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
add_library(tovik_dep_fontconfig INTERFACE)
target_link_libraries(tovik_dep_fontconfig INTERFACE PkgConfig::FONTCONFIG)

pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
add_library(tovik_dep_freetype INTERFACE)
target_link_libraries(tovik_dep_freetype INTERFACE PkgConfig::FREETYPE)

pkg_check_modules(CAIRO_FT REQUIRED IMPORTED_TARGET cairo-ft)
add_library(tovik_dep_cairo_ft INTERFACE)
target_link_libraries(tovik_dep_cairo_ft INTERFACE PkgConfig::CAIRO_FT)

# OpenGL without a display: Mesa's off-screen renderer and GLU. The window system's OpenGL layer
# links OSMesa before GLU: GLU brings glvnd's libOpenGL, whose GL entry points must not shadow
# OSMesa's (GLU's own GL calls then reach the context OSMesa made current).
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
add_library(tovik_dep_osmesa INTERFACE)
target_link_libraries(tovik_dep_osmesa INTERFACE PkgConfig::OSMESA)

pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
add_library(tovik_dep_glu INTERFACE)
target_link_libraries(tovik_dep_glu INTERFACE PkgConfig::GLU)

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(tovik_dep_sndfile INTERFACE)
target_link_libraries(tovik_dep_sndfile INTERFACE PkgConfig::SNDFILE)

# ANTLR3 C runtime (no pkg-config file in Debian) and the antlr3 tool that generates the
# formula recognizers at build time.
find_path(ANTLR3C_INCLUDE_DIR antlr3.h REQUIRED)
find_library(ANTLR3C_LIBRARY antlr3c REQUIRED)
find_program(ANTLR3_TOOL antlr3 REQUIRED)
add_library(tovik_dep_antlr3c INTERFACE)
target_include_directories(tovik_dep_antlr3c SYSTEM INTERFACE ${ANTLR3C_INCLUDE_DIR})
target_link_libraries(tovik_dep_antlr3c INTERFACE ${ANTLR3C_LIBRARY})

if(TOVIK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TOVIK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Xerces-C: only the skin reader's sources include it.
find_package(XercesC REQUIRED)
add_library(tovik_dep_xerces INTERFACE)
target_link_libraries(tovik_dep_xerces INTERFACE XercesC::XercesC)
