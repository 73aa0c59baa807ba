/*
 * Exercises the array, list and map collections through their public calls and compares the
 * contents after a run of changes. The two Values overloads flatten an array or a list into a
 * vector of ints, so that order and size are checked in one comparison. Lists and maps are given
 * small integers cast to pointers, which the tests compare but do not dereference. A test declares
 * its TestMachine first, so its collections are destroyed while the machine still exists.
 */
#include <afxcoll.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "afx_test_support.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

// Counts the elements alive, so that a test sees every one made is
// destroyed once.
struct Counted {
  static int alive;
  int value;
  // The default value lets an array fill a gap with elements nobody supplied; they read as 0.
  Counted(int v = 0) : value(v) { ++alive; }
  // A copy is destroyed like any other element, so it has to be counted too. Assignment makes no
  // object and leaves the count alone.
  Counted(const Counted &other) : value(other.value) { ++alive; }
  Counted &operator=(const Counted &) = default;
  ~Counted() { --alive; }
  bool operator==(const Counted &other) const { return value == other.value; }
};
int Counted::alive = 0;

std::vector<int> Values(const CArray<Counted, const Counted &> &array) {
  std::vector<int> values;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) values.push_back(array[i].value);
  return values;
}

TEST(AFX_SUITE(CArrayTest), GrowsInsertsAndRemovesKeepingEveryElementAlive) {
  TestMachine machine;
  {
    CArray<Counted, const Counted &> array;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i, array.Add(Counted(i)));
    array.InsertAt(1, Counted(9), 2);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 9, 9, 1, 2, 3, 4}));
    // Takes out indices 2 to 4, the values 9, 1 and 2.
    array.RemoveAt(2, 3);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 9, 3, 4}));
    // The size is 4 here, so indices 4 and 5 are filled with default elements before 6 is set.
    array.SetAtGrow(6, Counted(6));
    EXPECT_EQ(Values(array), (std::vector<int>{0, 9, 3, 4, 0, 0, 6}));
    array.InsertAt(9, Counted(8));  // past the end: the array grows to it
    EXPECT_EQ(10, array.GetSize());
    EXPECT_EQ(8, array[9].value);
    // Growing may move the storage the argument refers to, so its value has to survive the move.
    array.SetAtGrow(10, array[0]);  // an element of its own, while it grows
    EXPECT_EQ(0, array[10].value);
    // Shrinking from 11 to 2 must destroy nine elements at once, not merely hide them as spare
    // capacity.
    array.SetSize(2);
    EXPECT_EQ(Counted::alive, 2);
    array.FreeExtra();
    EXPECT_EQ(Values(array), (std::vector<int>{0, 9}));
    CArray<Counted, const Counted &> other;
    other.Copy(array);
    // Append returns the index of the first element it added, which is the old size.
    EXPECT_EQ(2, other.Append(array));
    EXPECT_EQ(Values(other), (std::vector<int>{0, 9, 0, 9}));
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(AFX_SUITE(CArrayTest), StringArraysHoldCopies) {
  TestMachine machine;
  CStringArray names;
  TCHAR buffer[] = _T("first");
  names.Add(buffer);
  buffer[0] = _T('F');
  names.Add(_T("second"));
  EXPECT_EQ(names[0], _T("first"));
  EXPECT_EQ(names.GetUpperBound(), 1);
  EXPECT_TRUE(names.IsKindOf(RUNTIME_CLASS(CStringArray)));
}

std::vector<int> Values(const CObList &list) {
  std::vector<int> values;
  // GetNext returns the item at pos and moves pos on, to NULL after the tail, so the loop has no
  // step of its own.
  for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
    values.push_back(static_cast<int>(reinterpret_cast<INT_PTR>(list.GetNext(pos))));
  return values;
}

CObject *Item(INT_PTR n) { return reinterpret_cast<CObject *>(n); }

TEST(AFX_SUITE(CListTest), PositionsStayValidAcrossInsertsAndRemovals) {
  TestMachine machine;
  CObList list;
  POSITION two = list.AddTail(Item(2));
  list.AddHead(Item(1));
  list.AddTail(Item(4));
  list.InsertAfter(two, Item(3));
  list.InsertBefore(list.GetHeadPosition(), Item(0));
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(5, list.GetCount());
  EXPECT_EQ(two, list.Find(Item(2)));
  // The search starts after the given position, so the only 2 is not found again.
  EXPECT_EQ(NULL, list.Find(Item(2), two));
  EXPECT_EQ(two, list.FindIndex(2));
  EXPECT_EQ(NULL, list.FindIndex(5));
  EXPECT_EQ(NULL, list.FindIndex(-1));

  // The usual way to remove while walking: take the next position first.
  for (POSITION pos = list.GetHeadPosition(); pos != NULL;) {
    POSITION at = pos;
    // GetNext has already moved pos on when the node at the old position is freed; 0, 2 and 4 go.
    if (reinterpret_cast<INT_PTR>(list.GetNext(pos)) % 2 == 0) list.RemoveAt(at);
  }
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(Item(1), list.RemoveHead());
  EXPECT_EQ(Item(3), list.RemoveTail());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(NULL, list.GetHeadPosition());
  EXPECT_EQ(NULL, list.GetTailPosition());
  list.AddTail(Item(7));
  POSITION back = list.GetTailPosition();
  EXPECT_EQ(Item(7), list.GetPrev(back));
  EXPECT_EQ(NULL, back);
}

TEST(AFX_SUITE(CMapTest), ReplacesTheValueOfAKeyAndVisitsEveryKeyOnce) {
  TestMachine machine;
  // The argument is how many entries are allocated at a time, not a limit: 103 keys go in below.
  CMapStringToOb map(10);
  map.SetAt(_T("Cyan"), Item(1));
  map.SetAt(_T("Magenta"), Item(2));
  map.SetAt(_T("Cyan"), Item(3));  // the same key: replaced
  EXPECT_EQ(2, map.GetCount());
  CObject *value = nullptr;
  EXPECT_TRUE(map.Lookup(_T("Cyan"), value));
  EXPECT_EQ(Item(3), value);
  EXPECT_FALSE(map.Lookup(_T("cyan"), value));  // keys keep their case
  // Indexing adds a missing key, so the count rises to 3; reading Magenta below finds its key and
  // adds nothing.
  map[_T("Yellow")] = Item(4);
  EXPECT_EQ(3, map.GetCount());
  EXPECT_EQ(Item(2), map[_T("Magenta")]);

  for (int i = 0; i < 100; ++i) {
    CString key;
    key.Format(_T("key%d"), i);
    map[key] = Item(100 + i);
  }
  std::set<CString> seen;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key;
    // The order of the walk is unspecified, so a set catches a repeated key and its final size, 3
    // + 100, a missed one.
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(seen.insert(key).second) << ::testing::PrintToString(key);
  }
  EXPECT_EQ(seen.size(), 103u);
  EXPECT_TRUE(map.RemoveKey(_T("key50")));
  EXPECT_FALSE(map.RemoveKey(_T("key50")));
  EXPECT_EQ(102, map.GetCount());
  map.RemoveAll();
  EXPECT_EQ(NULL, map.GetStartPosition());
  EXPECT_FALSE(map.Lookup(_T("Cyan"), value));
}

TEST(AFX_SUITE(CMapTest), AHashTableSizeIsTakenBeforeTheFirstKey) {
  TestMachine machine;
  CMapPtrToPtr map;
  EXPECT_EQ(17u, map.GetHashTableSize());
  // The size has to be set while the map is empty, as existing entries would sit in slots chosen
  // for the old one.
  map.InitHashTable(101);
  EXPECT_EQ(101u, map.GetHashTableSize());
  // With 1000 keys for 101 slots, many must share one, so lookups have to follow chains.
  for (INT_PTR i = 0; i < 1000; ++i) map[reinterpret_cast<void *>(i * 16)] = reinterpret_cast<void *>(i);
  void *value = nullptr;
  EXPECT_TRUE(map.Lookup(reinterpret_cast<void *>(999 * 16), value));
  EXPECT_EQ(reinterpret_cast<void *>(999), value);
  CMapStringToPtr strings;
  strings[_T("a")] = nullptr;
  EXPECT_TRUE(strings.IsKindOf(RUNTIME_CLASS(CObject)));
}

}  // namespace
