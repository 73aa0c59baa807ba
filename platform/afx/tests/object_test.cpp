#include <afx.h>

#include <gtest/gtest.h>

#include "afx_test_support.h"
#include "platform_probe.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(AFX_SUITE(CObjectTest), KnowsItsClassAndItsBases) {
  TestMachine machine;
  CObject *made = RUNTIME_CLASS(CCircle)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ("CCircle", made->GetRuntimeClass()->m_lpszClassName);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_EQ(static_cast<int>(sizeof(CCircle)), RUNTIME_CLASS(CCircle)->m_nObjectSize);
  delete made;
  // Only DYNCREATE classes are made from their class information.
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject());
}

// Where an exception ends up, and whether it was deleted.
struct Deletions {
  static int count;
};
int Deletions::count = 0;

class CCountedException : public CUserException {
 public:
  ~CCountedException() override { ++Deletions::count; }
};

TEST(AFX_SUITE(ExceptionTest), TheHandlerThatCatchesDeletesUnlessItPassesItOn) {
  TestMachine machine;
  Deletions::count = 0;
  int caughtBy = 0;
  TRY { throw new CCountedException; }
  CATCH(CMemoryException, e) { caughtBy = 1; }
  AND_CATCH(CUserException, e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
    caughtBy = 2;
  }
  END_CATCH
  EXPECT_EQ(2, caughtBy);
  EXPECT_EQ(1, Deletions::count);

  // THROW_LAST hands it to the outer handler, which deletes it once.
  TRY{TRY{throw new CCountedException;
}
CATCH_ALL(e) { THROW_LAST(); }
END_CATCH_ALL
}  // namespace
CATCH(CException, e) { caughtBy = 3; }
END_CATCH
EXPECT_EQ(3, caughtBy);
EXPECT_EQ(2, Deletions::count);

// A handler that throws something else: the first one is deleted.
try {
  TRY { throw new CCountedException; }
  CATCH_ALL(e) { AfxThrowNotSupportedException(); }
  END_CATCH_ALL
} catch (CNotSupportedException *e) {
  TCHAR message[64];
  EXPECT_TRUE(e->GetErrorMessage(message, 64));
  e->Delete();
}
EXPECT_EQ(3, Deletions::count);

// An exception that is not on the heap is never deleted.
CCountedException onTheStack;
onTheStack.m_bAutoDelete = FALSE;
TRY { throw &onTheStack; }
CATCH_ALL(e) {}
END_CATCH_ALL
EXPECT_EQ(3, Deletions::count);
}

TEST(AFX_SUITE(DiagnosticsTest), AFailedAssertionIsReportedToTheDebugger) {
  TestMachine machine;
  quiv::testing::DebugOutputCapture capture;
  AfxAssertFailedLine("view.cpp", 42);
  ASSERT_EQ(1u, capture.Lines().size());
  EXPECT_EQ("Assertion failed: view.cpp(42)\n", capture.Lines()[0]);
}

}  // namespace
