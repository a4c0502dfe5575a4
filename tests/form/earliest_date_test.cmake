# The floor a build without XIAOSHI_EARLIEST_DATE gets: the day before its build date, across
# months, years and leap days, with SOURCE_DATE_EPOCH as the build's time; a date given is the
# floor itself. Run as cmake -P.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/EarliestDate.cmake)

# Build time (UTC) | seconds since the epoch | the floor.
set(cases
    "2026-12-18 00:00:00|1797552000|2026-12-17"
    "2026-12-18 23:59:59|1797638399|2026-12-17"
    "2027-01-01 00:00:00|1798761600|2026-12-31"
    "2027-03-01 00:00:00|1803859200|2027-02-28"
    "2028-03-01 12:00:00|1835524800|2028-02-29"
    "2000-03-01 00:00:00|951868800|2000-02-29"
    "2100-03-01 00:00:00|4107542400|2100-02-28"
    "1970-01-02 00:00:00|86400|1970-01-01")
set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 built)
  list(GET fields 1 seconds)
  list(GET fields 2 wanted)
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  xiaoshi_earliest_date(got "")
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "built ${built}: the floor is ${got}, not ${wanted}")
    set(failed 1)
  endif()
endforeach()
xiaoshi_earliest_date(got "2026-12-01")
if(NOT got STREQUAL "2026-12-01")
  message(SEND_ERROR "XIAOSHI_EARLIEST_DATE=2026-12-01 gave ${got}")
  set(failed 1)
endif()
if(NOT failed)
  message(STATUS "the floor is the day before the build date, or the date given")
endif()
