// The recording clock of the test build: the UTC instant goes to a file, never to SetSystemTime.
#include "backends/win32/recording_clock.h"

#include "backends/win32/windows_headers.h"

#include <cstdio>

#include "backends/win32/system_time_clock.h"

namespace xiaoshi::win32 {

Result<DateTime> RecordingClock::utcNow() const {
  return systemUtcNow();
}

Status RecordingClock::setUtcDateTime(const DateTime& when) {
  // The same range check as the real clock, so the test build refuses what it would.
  SYSTEMTIME checked;
  if (!toSystemTime(when, checked))
    return makeError(ErrorKind::Overflow, "time outside the system clock's range");
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"XIAOSHI_CLOCK_RECORD", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return makeError(ErrorKind::Unavailable, "XIAOSHI_CLOCK_RECORD is not set");
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return makeError(ErrorKind::Failed, "cannot write the clock record");
  char line[64];
  const int size =
      std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%06d\n", when.year,
                    when.month, when.day, when.hour, when.minute, when.second, when.microsecond);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != static_cast<DWORD>(size))
    return makeError(ErrorKind::Failed, "cannot write the clock record");
  return {};
}

} // namespace xiaoshi::win32
