# Checks the include rule. Run as a test:
#   cmake -DSOURCE_DIR=<repository> -P CheckIncludes.cmake
# The shared layers rank platform < foundation < core < kit; a layer includes only itself
# and the layers below it. A module (one deliverable, or the private libraries of one)
# includes its own folders and the shared layers, never another module. Inside a module,
# folders rank too: Skarnel's frame sits below its element folders, the device engine
# below Veltmark's server and master. So the frame and the engine stay private to the
# deliverables that link them. Tests may include the test kits and the units they test.
#
# The checker's own test runs it over cmake/tests/includes with
# -DEXPECT=<path,path,...>: exactly the listed planted files must be caught.

# folder  module  rank inside the module (the shared layers are the module "shared")
set(components
  platform            shared      0
  foundation          shared      1
  core                shared      2
  kit                 shared      3
  testing             testing     0
  scheme/frame        scheme      0
  scheme/display      scheme      1
  scheme/controls     scheme      1
  scheme/tables       scheme      1
  scheme/writer       scheme      2
  scheme/testkit      scheme      3
  scheme              scheme      4
  drivers/engine      drivers     0
  drivers/server      drivers     1
  drivers/master      drivers     1
  agent               agent       0
  serverlink          serverlink  0
  trends              trends      0
  tagtools/palvesto   palvesto    0
  tagtools/quenfold   quenfold    0
  tagtools            tagtools    0
  host                host        0
  demo                harness     0
  bench               harness     0
  fuzz                harness     0)

set(folders "")
list(LENGTH components n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR m "${i} + 1")
  math(EXPR r "${i} + 2")
  list(GET components ${i} folder)
  list(GET components ${m} module_${folder})
  list(GET components ${r} rank_${folder})
  list(APPEND folders ${folder})
endforeach()

# The folder of a path: the longest listed folder it lies in.
function(folder_of path out)
  set(best "")
  foreach(c IN LISTS folders)
    string(LENGTH "${c}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${c}/")
      string(LENGTH "${best}" bn)
      string(LENGTH "${c}" cn)
      if(cn GREATER bn)
        set(best ${c})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Files allowed across the rule, each with the folder it may reach and why.
#   The link's map test compares its addresses with the agent's own map; the demo's test
#   drives the agent the demo project loads.
set(exceptions
  "serverlink/tests/LinkMapTest.cpp=agent"
  "host/tests/DemoTest.cpp=agent")

# Whether FROM (a file in folder F) may include a header in folder T.
function(allowed src f t is_test out)
  set(ok FALSE)
  set(mf ${module_${f}})
  set(mt ${module_${t}})
  if(mt STREQUAL "shared")
    # Everyone includes the shared layers; a shared layer only those below it.
    if(NOT mf STREQUAL "shared" OR rank_${t} LESS rank_${f})
      set(ok TRUE)
    endif()
  elseif(mt STREQUAL "testing")
    if(is_test OR mf STREQUAL "harness")
      set(ok TRUE)
    endif()
  elseif(mf STREQUAL mt)
    if(rank_${t} LESS rank_${f} OR (is_test AND rank_${t} EQUAL rank_${f}))
      set(ok TRUE)
    endif()
    # Tests of Skarnel's folders reach its test kit and its scheme writer.
    if(is_test AND (t STREQUAL "scheme/testkit" OR t STREQUAL "scheme/writer"))
      set(ok TRUE)
    endif()
  elseif(mf STREQUAL "harness")
    # Benchmarks, fuzz targets and the demo tool (which writes schemes with Skarnel's own
    # element classes) drive the units they use.
    set(ok TRUE)
  elseif(is_test AND t STREQUAL "scheme/testkit")
    # Tests that draw reach the scheme test kit's pictures.
    set(ok TRUE)
  endif()
  foreach(e IN LISTS exceptions)
    if(e STREQUAL "${src}=${t}")
      set(ok TRUE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(failures "")
set(failing "")
foreach(src IN LISTS sources)
  if(src MATCHES "^build" OR src MATCHES "^\\." OR src MATCHES "^cmake/")
    continue()
  endif()
  folder_of("${src}" from)
  if(from STREQUAL "")
    continue()
  endif()
  set(is_test FALSE)
  if(src MATCHES "/tests/" OR from STREQUAL "testing" OR from STREQUAL "scheme/testkit")
    set(is_test TRUE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${src} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
    folder_of("${target}" to)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    allowed("${src}" ${from} ${to} ${is_test} ok)
    if(NOT ok)
      list(APPEND failures "${src} includes ${target} (${from} may not include ${to})")
      list(APPEND failing "${src}")
    endif()
  endforeach()
endforeach()

if(DEFINED EXPECT)
  string(REPLACE "," ";" expected "${EXPECT}")
  list(REMOVE_DUPLICATES failing)
  list(SORT failing)
  list(SORT expected)
  if(NOT failing STREQUAL expected)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Planted violations: expected ${expected}\n  caught:\n  ${text}")
  endif()
  message(STATUS "Every planted violation was caught, and only those.")
  return()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes across the rule:\n  ${text}")
endif()
message(STATUS "Every include keeps to the rule.")
