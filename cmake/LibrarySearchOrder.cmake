# The order in which a process searches the plug-in library's dependencies for symbols.
#
# A host opens the library with every symbol bound at once (RTLD_NOW), and each of the some 40,000
# symbol references of the libraries it brings is looked up along one list: the library, then its
# dependencies breadth first in the order they are named. Most references are a dependency's
# references to its own symbols (the C++ library, AngelScript), and in the
# order the linker would name them those come far down the list: the
# lookups were four fifths of the instructions a fresh process spends loading the library. Named
# first, here, in the order of how often they are looked up (a count of LD_DEBUG=bindings), they
# are found a few libraries down instead.
#
# Only the order changes, never what binds where: each library here defines no symbol that
# another library before it in the usual order defines too (AngelScript's add-ons, which keep
# their own copies of some C++ library templates, stay before the C++ library), and each is one
# that the library loads anyway (Xerces-C and the libraries under it are the skin reader's XML
# parser module's, the HTTP client with OpenSSL and Brotli the LoadURL action's HTTP transport
# module's, never the library's). A library not installed is left out; one that a dependency
# stops bringing costs one library more at load, nothing else. The order's effect shows in
# bench/LibraryLoad.cpp; LD_DEBUG=bindings of a load before and after lists the same bindings.
set(TOVIK_LIBRARY_SEARCH_ORDER
  libangelscript-addon.so.2.35.1
  libstdc++.so.6
  libangelscript.so.2.35.1
  libX11.so.6
  libtinyxml2.so.9
  libpng16.so.16)

# Names the libraries of TOVIK_LIBRARY_SEARCH_ORDER first among target's dependencies.
function(tovik_order_library_search target)
  set(paths "")
  foreach(soname IN LISTS TOVIK_LIBRARY_SEARCH_ORDER)
    find_library(_tovik_found NAMES ${soname} NO_CACHE)
    if(_tovik_found)
      list(APPEND paths ${_tovik_found})
    endif()
    unset(_tovik_found)
  endforeach()
  if(paths)
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${paths}
      "LINKER:--pop-state")
  endif()
endfunction()
