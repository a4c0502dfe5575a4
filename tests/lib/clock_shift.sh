# Simulated elapsed time in the end-to-end library: bench/calibration/clock_shift.cpp, preloaded
# into the program, moves its CLOCK_BOOTTIME and CLOCK_MONOTONIC by the two numbers of a file, and
# the test service given the same file (--shift-file, --rate-file) moves its clock with the first,
# so hours of running or a suspend pass in seconds; this machine's clock is never touched.
# Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# start_clock_shift: $shift_file and $rate_file in the work folder, nothing passed and no drift;
# $boot_ns and $mono_ns are the nanoseconds passed on the two clocks.
start_clock_shift() {
  shift_file=$work/clock-shift
  rate_file=$work/clock-rate
  reset_shift
}

# Nothing passed, and no drift.
reset_shift() {
  boot_ns=0 mono_ns=0
  write_shift
  set_rate 0
}

# Written whole, through a rename: the shim and the service read the file on every call.
write_shift() { echo "$boot_ns $mono_ns" >"$shift_file.new" && mv "$shift_file.new" "$shift_file"; }

# set_rate PPM: the service's clock runs PPM parts per million fast (negative: slow) against the
# boot clock over the simulated time.
set_rate() { echo "$1" >"$rate_file.new" && mv "$rate_file.new" "$rate_file"; }

# run_for SECONDS: that much running passes at once; both clocks move.
run_for() {
  boot_ns=$((boot_ns + $1 * 1000000000))
  mono_ns=$((mono_ns + $1 * 1000000000))
  write_shift
}

# suspend_for SECONDS: that much suspend passes at once; only the boot clock moves, as the
# kernel's does.
suspend_for() {
  boot_ns=$((boot_ns + $1 * 1000000000))
  write_shift
}

# shift_preload PROGRAM SHIM [MODULE...]: what LD_PRELOAD is for PROGRAM with the shim (and any
# further modules): a sanitizer build wants its runtime first of all.
shift_preload() {
  local asan
  asan=$(ldd "$1" | awk '/libasan/ { print $3; exit }')
  echo "${asan:+$asan }${*:2}"
}
