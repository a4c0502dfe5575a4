# The earliest date a calibration may set, as YYYY-MM-DD: the date given, or the day before the
# build date. Settings.cmake takes it for the build; tests/form/earliest_date_test.cmake checks
# the days.

# xiaoshi_day_before(SECONDS OUT): the UTC day before the one SECONDS (since the epoch) falls
# on, in YYYY-MM-DD. The civil calendar from a count of days, counted from 1 March of year 0 so
# a leap day ends its year.
function(xiaoshi_day_before seconds out)
  math(EXPR days "${seconds} / 86400 - 1 + 719468")
  math(EXPR era "${days} / 146097")
  math(EXPR dayOfEra "${days} - ${era} * 146097")
  math(EXPR yearOfEra "(${dayOfEra} - ${dayOfEra} / 1460 + ${dayOfEra} / 36524 - ${dayOfEra} / 146096) / 365")
  math(EXPR dayOfYear "${dayOfEra} - (365 * ${yearOfEra} + ${yearOfEra} / 4 - ${yearOfEra} / 100)")
  math(EXPR fromMarch "(5 * ${dayOfYear} + 2) / 153")
  math(EXPR day "${dayOfYear} - (153 * ${fromMarch} + 2) / 5 + 1")
  if(fromMarch LESS 10)
    math(EXPR month "${fromMarch} + 3")
  else()
    math(EXPR month "${fromMarch} - 9")
  endif()
  math(EXPR year "${yearOfEra} + ${era} * 400")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} + 1")
  endif()
  if(month LESS 10)
    set(month "0${month}")
  endif()
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${year}-${month}-${day}" PARENT_SCOPE)
endfunction()

# xiaoshi_earliest_date(OUT GIVEN): GIVEN itself when not empty; otherwise the day before the
# build date (UTC; SOURCE_DATE_EPOCH, when set, is the build's time). A day's margin, so a
# service a few hours behind on the day of the build is still believed.
function(xiaoshi_earliest_date out given)
  if(given)
    set(${out} "${given}" PARENT_SCOPE)
  else()
    string(TIMESTAMP now "%s" UTC)
    xiaoshi_day_before(${now} dayBefore)
    set(${out} "${dayBefore}" PARENT_SCOPE)
  endif()
endfunction()
