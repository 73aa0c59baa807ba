// The edge of the platform's functions: an exception never leaves one;
// it becomes the function's failure with the Win32 error it stands for.

#include <windows.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "quiv/kernel/errors.h"

namespace {

TEST(GuardedTest, AnExceptionBecomesTheFailureAndItsError) {
  struct Case {
    const char *what;
    void (*body)();
    DWORD error;
  };
  const Case cases[] = {
      {"allocation failed", [] { throw std::bad_alloc(); }, ERROR_NOT_ENOUGH_MEMORY},
      {"impossible size", [] { std::vector<char>(std::vector<char>().max_size() + 1); }, ERROR_NOT_ENOUGH_MEMORY},
      {"anything else", [] { throw std::runtime_error("x"); }, ERROR_GEN_FAILURE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(quiv::Guarded(FALSE,
                            [&]() -> BOOL {
                              c.body();
                              return TRUE;
                            }),
              FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(1234);
    EXPECT_EQ(quiv::GuardedStatus([&]() -> LONG {
                c.body();
                return ERROR_SUCCESS;
              }),
              LONG(c.error));
    EXPECT_EQ(GetLastError(), 1234u);  // a status function leaves the last error alone
  }
  // A body that returns gives its result untouched.
  SetLastError(7);
  EXPECT_EQ(quiv::Guarded(INVALID_HANDLE_VALUE, [] { return HANDLE(nullptr); }), nullptr);
  EXPECT_EQ(GetLastError(), 7u);
}

}  // namespace
