# cmake --install into a fresh prefix, then the installed host program, run from elsewhere, must
# find the installed library (its run path and its library folder) and the factory presets, and
# the library's data folder must hold the repository's resources.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program "${PREFIX}/bin/tovik-host")
file(READ_ELF "${program}" RUNPATH runpath)
if(NOT runpath STREQUAL "$ORIGIN/../lib/tovik")
  message(FATAL_ERROR "installed tovik-host has the run path '${runpath}'")
endif()

function(expect_output arguments)
  execute_process(COMMAND "${program}" ${arguments} WORKING_DIRECTORY /
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tovik-host ${arguments}: status ${status}\n${output}${errors}")
  endif()
  foreach(expected IN LISTS ARGN)
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "tovik-host ${arguments}: no '${expected}' in\n${output}")
    endif()
  endforeach()
endfunction()

# The installed factory skin tells when each parameter acts.
expect_output(describe "Plug-in     ${PREFIX}/lib/tovik/libtovik.so" "Sync Rate"
  "acts only when Auto Mode is On, Auto Type is LFO Wah and Sync is On")
expect_output(presets "${PREFIX}/lib/tovik/libtovik data/Presets: 3" "Envelope Wah" "Manual Wah"
  "Synced LFO Wah")
# The rest of the data folder lies beside the installed library, as the repository lays it out.
file(GLOB_RECURSE resources RELATIVE "${SOURCE_DIR}/resources" "${SOURCE_DIR}/resources/*")
if(NOT resources)
  message(FATAL_ERROR "no resources in ${SOURCE_DIR}/resources")
endif()
foreach(file IN LISTS resources)
  if(NOT EXISTS "${PREFIX}/lib/tovik/libtovik data/${file}")
    message(FATAL_ERROR "not installed: ${PREFIX}/lib/tovik/libtovik data/${file}")
  endif()
endforeach()
# The skin reader opens its XML parser module, and the LoadURL action its HTTP transport module,
# from beside the library.
if(NOT EXISTS "${PREFIX}/lib/tovik/tovik-xml.so")
  message(FATAL_ERROR "no XML parser module beside ${PREFIX}/lib/tovik/libtovik.so")
endif()
if(NOT EXISTS "${PREFIX}/lib/tovik/tovik-net.so")
  message(FATAL_ERROR "no HTTP transport module beside ${PREFIX}/lib/tovik/libtovik.so")
endif()
# The library has its SVG images drawn by the drawing program beside it.
execute_process(COMMAND "${PREFIX}/lib/tovik/tovik-svg-draw" --help RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "no SVG drawing program beside ${PREFIX}/lib/tovik/libtovik.so: ${status}")
endif()
if(NOT EXISTS "${PREFIX}/lib/tovik/libtovik data/About/about.xml")
  message(FATAL_ERROR "no about skin in ${PREFIX}/lib/tovik/libtovik data")
endif()
# Nothing of the plug-in's lies loose in PREFIX/lib: its programs and modules are in its folder,
# where the library runs them from, and the installed host shows the editor.
file(GLOB loose LIST_DIRECTORIES false "${PREFIX}/lib/*")
if(loose)
  message(FATAL_ERROR "loose in ${PREFIX}/lib: ${loose}")
endif()
foreach(file tovik-plugin-scan tovik-script-check tovik-host-screen.so)
  if(NOT EXISTS "${PREFIX}/lib/tovik/${file}")
    message(FATAL_ERROR "not installed: ${PREFIX}/lib/tovik/${file}")
  endif()
endforeach()
expect_output("editor;${PREFIX}/editor.png" "${PREFIX}/editor.png: the editor at zoom 1")
file(REMOVE_RECURSE "${PREFIX}")
