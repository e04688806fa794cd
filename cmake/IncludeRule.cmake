# The include rule: which folder may include headers of which. Read by the checker
# (CheckIncludes.cmake, a test over what the compiler really read) and by the build, which
# gives each target only the folders it may include as include folders (kov_layer_includes).
#
# The shared layers rank platform < foundation < core < kit; a layer includes only itself
# and the layers below it. A module (one deliverable, or the private libraries of one)
# includes its own folders and the shared layers, never another module. Inside a module,
# folders rank too: Skarnel's frame sits below its element folders, the device engine
# below Veltmark's server and master. So the frame and the engine stay private to the
# deliverables that link them. Tests may include the test kits and the units they test.

# folder  module  rank inside the module (the shared layers are the module "shared")
set(KOV_INCLUDE_COMPONENTS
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
  fuzz                harness     0
  cmake               harness     0)

# Files allowed across the rule, each with the folder it may reach and why.
#   The link's map test compares its addresses with the agent's own map; the demo's test
#   drives the agent the demo project loads.
set(KOV_INCLUDE_EXCEPTIONS
  "serverlink/tests/LinkMapTest.cpp=agent"
  "host/tests/DemoTest.cpp=agent")

set(KOV_INCLUDE_FOLDERS "")
list(LENGTH KOV_INCLUDE_COMPONENTS _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 3)
  math(EXPR _m "${_i} + 1")
  math(EXPR _r "${_i} + 2")
  list(GET KOV_INCLUDE_COMPONENTS ${_i} _folder)
  list(GET KOV_INCLUDE_COMPONENTS ${_m} KOV_MODULE_${_folder})
  list(GET KOV_INCLUDE_COMPONENTS ${_r} KOV_RANK_${_folder})
  list(APPEND KOV_INCLUDE_FOLDERS ${_folder})
endforeach()

# One pattern that finds the folder of a path: the longest listed folder it lies in.
set(_sorted ${KOV_INCLUDE_FOLDERS})
list(SORT _sorted ORDER DESCENDING)  # "scheme/frame" before "scheme"
list(JOIN _sorted "|" _alternatives)
set(KOV_FOLDER_PATTERN "^(${_alternatives})/")

# The folder of a repository-relative path, or "" when no listed folder holds it.
function(kov_folder_of path out)
  if(path MATCHES "${KOV_FOLDER_PATTERN}")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Whether a test file: under a tests/ folder, or in one of the test kits.
function(kov_is_test path folder out)
  if(path MATCHES "/tests/" OR folder STREQUAL "testing" OR folder STREQUAL "scheme/testkit")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Whether a file in folder F (a test or not) may include a header in folder T.
function(kov_may_include f t is_test out)
  set(ok FALSE)
  set(mf ${KOV_MODULE_${f}})
  set(mt ${KOV_MODULE_${t}})
  if(f STREQUAL t)
    set(ok TRUE)
  elseif(mt STREQUAL "shared")
    # Everyone includes the shared layers; a shared layer only those below it.
    if(NOT mf STREQUAL "shared" OR KOV_RANK_${t} LESS KOV_RANK_${f})
      set(ok TRUE)
    endif()
  elseif(mt STREQUAL "testing")
    if(is_test OR mf STREQUAL "harness")
      set(ok TRUE)
    endif()
  elseif(mf STREQUAL mt)
    if(KOV_RANK_${t} LESS KOV_RANK_${f} OR (is_test AND KOV_RANK_${t} EQUAL KOV_RANK_${f}))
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
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# Whether the file SRC (repository-relative) may include a header in folder T.
function(kov_file_may_include src t out)
  kov_folder_of("${src}" f)
  kov_is_test("${src}" "${f}" is_test)
  kov_may_include("${f}" "${t}" ${is_test} ok)
  if(NOT ok AND "${src}=${t}" IN_LIST KOV_INCLUDE_EXCEPTIONS)
    set(ok TRUE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()
