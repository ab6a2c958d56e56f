# cmake -DNM=<nm> -DOBJECTS=<file listing the object files> -DOUTPUT=<dynamic list> -P this
#
# Writes the linker's dynamic list of the plug-in library: the global data its objects define,
# save the virtual tables and type information of its classes. Everything listed stays bound by
# name when the library is loaded, so that a program linking the library shares those variables
# with it (a program's copy of a variable is the one both use); what is not listed (functions,
# virtual tables, type information) binds inside the library when it is linked.
#
# Virtual tables and type information are constants that every copy holds alike: a program that
# has its own copy of one uses that copy, the library uses its own, and type comparisons compare
# the types' names where the addresses differ. Bound inside, they spare a host's load of the
# library some 20,000 lookups by name of long symbol names.
file(STRINGS "${OBJECTS}" objects)
# The list of a target's objects also names its precompiled header where there is one.
list(FILTER objects INCLUDE REGEX "\\.o$")
set(names "")
# nm reads a bounded number of files per run: a command line of every object would be too long.
list(LENGTH objects count)
set(start 0)
while(start LESS count)
  list(SUBLIST objects ${start} 200 chunk)
  execute_process(COMMAND "${NM}" --defined-only --extern-only --format=posix ${chunk}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on the library's objects")
  endif()
  # "name type value size": data is B, D, G, R, S, V (weak object) or u (unique global).
  string(REGEX MATCHALL "(^|\n)[^ \n]+ [BDGRSVu]" data "${listing}")
  foreach(entry IN LISTS data)
    string(REGEX REPLACE "^\n?([^ ]+) .$" "\\1" name "${entry}")
    # _ZTV, _ZTC, _ZTT: virtual tables; _ZTI, _ZTS: type information.
    if(NOT name MATCHES "^_ZT[VCTIS]")
      list(APPEND names "${name}")
    endif()
  endforeach()
  math(EXPR start "${start} + 200")
endwhile()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(content "{\n")
foreach(name IN LISTS names)
  string(APPEND content "  ${name};\n")
endforeach()
string(APPEND content "};\n")
# Unchanged content keeps the file's time, so that nothing else follows a relink.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
