# Checks that a program carries none of Skarnel's code (its panel, element registry or
# element classes). Run as a test:
#   cmake -DPROGRAM=<file> -DNM=<nm> -P CheckNoScheme.cmake
execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*(GDBPanel|ElementClasses|SchemeElements|OLine|OAlarmsManager)::[^\n]*" found "${out}")
if(found)
  list(LENGTH found n)
  list(GET found 0 first)
  message(FATAL_ERROR "${PROGRAM} carries ${n} symbols of Skarnel's code, e.g.\n  ${first}")
endif()
message(STATUS "${PROGRAM} carries none of Skarnel's code.")
