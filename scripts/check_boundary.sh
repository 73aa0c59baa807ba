#!/usr/bin/env bash
# The header boundary of the system's code: its sources and tests see only
# our Windows headers (platform/include), the C and C++ standard library and,
# in tests, GoogleTest; never a POSIX or glibc header, a platform-internal
# quiv/ header, nor a POSIX call.
#
#   scripts/check_boundary.sh [ROOT]     exit status 1 and one line per fault
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

system_dirs=(common driver install model_data outside apps comm previewer models tests)

c_headers="assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h tgmath.h
threads.h time.h uchar.h wchar.h wctype.h"
cxx_headers="algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat charconv chrono
cinttypes ciso646 climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype deque exception
execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version"
test_headers="gtest/gtest.h gmock/gmock.h"
windows_headers=$(cd platform/include && ls ./*.h | sed 's|^\./||')
allowed=" $(echo $c_headers $cxx_headers $windows_headers) "

# POSIX and glibc calls the system must reach through the Windows API.
posix_calls='setenv|unsetenv|putenv|open|openat|close|read|write|lseek|unlink|rmdir|mkdir|stat|lstat|fstat|utime|utimes|futimens|utimensat|fork|vfork|execl|execlp|execv|execvp|execve|posix_spawn|popen|pclose|usleep|nanosleep|sleep|getpid|getppid|dlopen|dlsym|dlclose|mmap|munmap|chmod|chown|truncate|ftruncate|access|symlink|link|readlink|realpath|opendir|readdir|closedir|pipe|pipe2|dup|dup2|waitpid|kill|gettimeofday|clock_gettime|mkstemp|mkdtemp|fcntl|ioctl|getcwd|chdir'

faults=0
report() {
  echo "$1: $2"
  faults=$((faults + 1))
}

while IFS= read -r file; do
  is_test=0
  case "$file" in */tests/* | tests/*) is_test=1 ;; esac
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      [[ $allowed == *" $header "* ]] && continue
      ((is_test)) && [[ " $test_headers " == *" $header "* ]] && continue
      report "$file:$line" "includes <$header>, which is neither a Windows header of ours nor the standard library"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(quiv/[^\"]+)\" ]]; then
      report "$file:$line" "includes \"${BASH_REMATCH[1]}\", a header internal to the platform"
    else
      call=$(echo "$text" | grep -oE "(^|[^.>:A-Za-z0-9_])($posix_calls)[[:space:]]*\(" | head -1 | sed -E 's/^[^A-Za-z_]//; s/[[:space:]]*\($//')
      if [ -n "$call" ]; then report "$file:$line" "calls $call(), a POSIX function"; fi
    fi
  done < <(grep -nE "^[[:space:]]*#[[:space:]]*include|(^|[^.>:A-Za-z0-9_])($posix_calls)[[:space:]]*\(" "$file" |
    grep -vE '^[0-9]+:[[:space:]]*(//|\*|/\*)' || true)
done < <(for d in "${system_dirs[@]}"; do
  # The simulated printer is a program of the host, not of the machine.
  [ -d "$d" ] && find "$d" -path outside/printer_sim -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print
done | sort)

if ((faults)); then
  echo "header boundary: $faults fault(s); the system's code sees only the Windows API and the standard library" >&2
  exit 1
fi
