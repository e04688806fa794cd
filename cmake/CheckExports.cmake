# Checks that a module exports exactly the entry points its kind lists. Run as a test:
#   cmake -DMODULE=<file> -DEXPECTED=<name,name,...> -DNM=<nm> -P CheckExports.cmake
# Lists are comma-separated so that they pass through a test command line whole.
string(REPLACE "," ";" expected "${EXPECTED}")
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(exported "")
foreach(line IN LISTS lines)
  # "name type value size": global code (T, i) and data (D, B, R) symbols and weak ones
  # (V, W). Lower-case letters are local symbols (a sanitizer build keeps some in the
  # dynamic table); the linker's own version nodes show as absolute (A): neither is an
  # export.
  if(line MATCHES "^([^ ]+) [TDBRVWi] ")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)
list(SORT expected)
set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
if(extra OR missing)
  list(LENGTH exported n)
  list(JOIN extra " " extra_text)
  list(JOIN missing " " missing_text)
  message(FATAL_ERROR "${MODULE} exports ${n} symbols.\n  not on its list: ${extra_text}\n  missing: ${missing_text}")
endif()
list(LENGTH exported n)
message(STATUS "${MODULE} exports its ${n} entry points and nothing else.")
