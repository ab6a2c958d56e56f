# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
# Heavy headers stay out of widely included headers: link these only where a .cpp uses them.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)

# tovik_dep_<name> over the pkg-config module <module>.
function(tovik_pkg_dep name module)
  string(TOUPPER "tovik_${name}" prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  add_library(tovik_dep_${name} INTERFACE)
  target_link_libraries(tovik_dep_${name} INTERFACE PkgConfig::${prefix})
endfunction()

add_library(tovik_dep_boost INTERFACE)
target_link_libraries(tovik_dep_boost INTERFACE Boost::headers)

add_library(tovik_dep_utf8 INTERFACE)
target_link_libraries(tovik_dep_utf8 INTERFACE utf8cpp)

add_library(tovik_dep_tinyxml2 INTERFACE)
target_link_libraries(tovik_dep_tinyxml2 INTERFACE tinyxml2::tinyxml2)

tovik_pkg_dep(eigen eigen3)

tovik_pkg_dep(samplerate samplerate)

# The window system draws with cairo over pixman and reads and writes PNG images.
tovik_pkg_dep(cairo cairo)

tovik_pkg_dep(pixman pixman-1)

tovik_pkg_dep(png libpng)

# Fonts: fontconfig resolves face names to files, FreeType reads them, cairo-ft draws with them.
tovik_pkg_dep(fontconfig fontconfig)

tovik_pkg_dep(freetype freetype2)

tovik_pkg_dep(cairo_ft cairo-ft)

# SVG images: librsvg parses them and draws them with cairo, in the drawing program beside the
# library (apps/tovik-svg-draw), which alone links it: the library never maps it, nor the GLib,
# GIO and Pango under it. The tests that draw with librsvg itself, to compare, link
# tovik_dep_rsvg_library.
pkg_check_modules(TOVIK_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
add_library(tovik_dep_rsvg_library INTERFACE)
target_link_libraries(tovik_dep_rsvg_library INTERFACE PkgConfig::TOVIK_RSVG)

# OpenGL without a display: Mesa's off-screen renderer and GLU. Headers only: the window system's
# OpenGL layer opens both libraries when it makes its first context (platform/gl/GlFunctions.h),
# so that loading the library never maps Mesa and the LLVM under it.
pkg_check_modules(TOVIK_GL REQUIRED osmesa glu)
add_library(tovik_dep_gl_headers INTERFACE)
target_include_directories(tovik_dep_gl_headers INTERFACE ${TOVIK_GL_INCLUDE_DIRS})

tovik_pkg_dep(sndfile sndfile)

# The HTTP client, with TLS, zlib and Brotli as the packaged library was built: only the LoadURL
# action's HTTP transport module links it (src/CMakeLists.txt, tovik-net). OpenSSL itself for that
# module, which counts the bytes of each TLS record as it arrives, and for the tests that make
# their own certificates.
tovik_pkg_dep(httplib cpp-httplib)

tovik_pkg_dep(openssl openssl)

# ANTLR3 C runtime (no pkg-config file in Debian) and the antlr3 tool that generates the
# formula recognizers at build time.
find_path(ANTLR3C_INCLUDE_DIR antlr3.h REQUIRED)
find_library(ANTLR3C_LIBRARY antlr3c REQUIRED)
find_program(ANTLR3_TOOL antlr3 REQUIRED)
add_library(tovik_dep_antlr3c INTERFACE)
target_include_directories(tovik_dep_antlr3c SYSTEM INTERFACE ${ANTLR3C_INCLUDE_DIR})
target_link_libraries(tovik_dep_antlr3c INTERFACE ${ANTLR3C_LIBRARY})

# AngelScript and its SDK add-ons (no pkg-config file in Debian): the shared libraries, so that a
# process holds one copy of the library and its engine bookkeeping. Debian builds them inside the
# namespace AngelScript. The file-system add-on's header reaches its neighbours by relative paths
# of the library's source tree; cmake/angelscript forwards them to the packaged headers (its
# "scriptarray" folder is on the path so that "../" lands beside it).
find_path(ANGELSCRIPT_INCLUDE_DIR angelscript.h REQUIRED)
find_library(ANGELSCRIPT_LIBRARY angelscript REQUIRED)
find_library(ANGELSCRIPT_ADDON_LIBRARY angelscript-addon REQUIRED)
add_library(tovik_dep_angelscript INTERFACE)
target_include_directories(tovik_dep_angelscript SYSTEM INTERFACE ${ANGELSCRIPT_INCLUDE_DIR}
  ${PROJECT_SOURCE_DIR}/cmake/angelscript/scriptarray)
target_compile_definitions(tovik_dep_angelscript INTERFACE AS_USE_NAMESPACE)
target_link_libraries(tovik_dep_angelscript INTERFACE ${ANGELSCRIPT_ADDON_LIBRARY}
  ${ANGELSCRIPT_LIBRARY})

if(TOVIK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TOVIK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Xerces-C: only the skin reader's XML parser module links it (src/CMakeLists.txt, tovik-xml).
find_package(XercesC REQUIRED)
add_library(tovik_dep_xerces INTERFACE)
target_link_libraries(tovik_dep_xerces INTERFACE XercesC::XercesC)
