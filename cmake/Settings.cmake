# The settings fixed at build time. They land in one generated header; the
# program reads no configuration at run time.
set(TimeServiceBase "http://127.0.0.1:8053" CACHE STRING
    "Scheme, host and optional port of the time service, no path, no trailing slash")
set(HomePageAddress "https://lanxiu.example.com/" CACHE STRING
    "The web address the 推荐 link opens")

if(NOT TimeServiceBase MATCHES "^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$"
   AND NOT TimeServiceBase MATCHES "^https?://\\[[0-9A-Fa-f:.]+\\](:[0-9]+)?$")
  message(FATAL_ERROR "TimeServiceBase='${TimeServiceBase}' must be http:// or https://, a host and "
                      "an optional port, with no path and no trailing slash")
endif()
if(NOT HomePageAddress MATCHES "^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[^ \t\"'<>\\\\]*)?$")
  message(FATAL_ERROR "HomePageAddress='${HomePageAddress}' must be an http:// or https:// address")
endif()

# The clock is never set to a time before this date (a Beijing date): a service whose own
# clock lost power answers 1970 or 2000. A date given is the floor itself; without one it is
# the day before the build date (cmake/EarliestDate.cmake). The test presets fix it, so the
# tests' dates stay valid whenever they run.
include(${CMAKE_CURRENT_LIST_DIR}/EarliestDate.cmake)
set(XIAOSHI_EARLIEST_DATE "" CACHE STRING
    "Earliest date a calibration may set (YYYY-MM-DD); empty: the day before the build date")
xiaoshi_earliest_date(EarliestDate "${XIAOSHI_EARLIEST_DATE}")
if(NOT EarliestDate MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "XIAOSHI_EARLIEST_DATE='${EarliestDate}' must be YYYY-MM-DD")
endif()
math(EXPR EarliestYear "${CMAKE_MATCH_1}")
math(EXPR EarliestMonth "1${CMAKE_MATCH_2} - 100")
math(EXPR EarliestDay "1${CMAKE_MATCH_3} - 100")
if(EarliestYear LESS 1 OR EarliestMonth LESS 1 OR EarliestMonth GREATER 12 OR EarliestDay LESS 1
   OR EarliestDay GREATER 31)
  message(FATAL_ERROR "XIAOSHI_EARLIEST_DATE='${EarliestDate}' is not a date")
endif()

set(XIAOSHI_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.h.in ${XIAOSHI_GENERATED_DIR}/xiaoshi/settings.h @ONLY)
