/* The class library's collection templates: CArray, CList and CMap, and
   the element helpers they call (construct, destruct, copy, compare,
   hash), which a program may specialise for its element types. */
#ifndef QUIV_AFXTEMPL_H
#define QUIV_AFXTEMPL_H

#include "afx.h"

#include <new>
#include <utility>

/* A place in a list or a map, NULL past the end. */
struct __POSITION {};
// Lists and maps cast their own nodes to this type and back, so a position means something only to
// the collection that gave it out.
typedef __POSITION *POSITION;
// Marks a map walk that has not begun. NULL cannot serve, as it already stands for the end, and no
// node has this address.
#define BEFORE_START_POSITION ((POSITION)-1L)

inline namespace QUIV_AFX_BUILD {

/* ---- Element helpers ---- */
template <class TYPE>
inline void AFXAPI ConstructElements(TYPE *pElements, INT_PTR nCount) {
  // The parentheses after TYPE value-initialise the element, so numbers start at zero and pointers
  // at null when an array grows.
  for (; nCount-- > 0; ++pElements) ::new (static_cast<void *>(pElements)) TYPE();
}

template <class TYPE>
inline void AFXAPI DestructElements(TYPE *pElements, INT_PTR nCount) {
  // Ends the elements' lives but leaves their memory alone, so the caller frees or reuses it. A
  // count of zero touches nothing, even with a null pointer.
  for (; nCount-- > 0; ++pElements) pElements->~TYPE();
}

// Copies by assignment, so the destination must already hold constructed elements; Append and Copy
// call SetSize first for that reason.
template <class TYPE>
inline void AFXAPI CopyElements(TYPE *pDest, const TYPE *pSrc, INT_PTR nCount) {
  while (nCount-- > 0) *pDest++ = *pSrc++;
}

// The two types may differ, as when a stored CString is compared with the LPCTSTR it is looked up
// by. Keys that compare equal must also hash alike, or a map will search the wrong bucket.
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE *pElement1, const ARG_TYPE *pElement2) {
  return *pElement1 == *pElement2;
}

/* A key's hash: the value shifted right by 4 for keys that are numbers or
   pointers; strings are hashed by their characters. */
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  // Dropping the low bits suits pointers, whose low bits hardly vary because of alignment. Key
  // 0x1230 gives 0x123, which is 291 and falls in bucket 2 of 17. Small numbers crowd together: 0
  // to 15 all hash to 0.
  return static_cast<UINT>((DWORD_PTR)key >> 4);
}
// The general template would hash the address, so equal strings stored in different places would
// miss each other.
template <>
UINT AFXAPI HashKey<LPCTSTR>(LPCTSTR key);
// Goes through the LPCTSTR form so that a string hashes the same whichever type the key is passed
// as.
template <>
inline UINT AFXAPI HashKey<const CString &>(const CString &key) {
  return HashKey<LPCTSTR>(static_cast<LPCTSTR>(key));
}

/* ---- CArray ----
   A growable array; elements are constructed and destroyed as the size
   changes. Growth by nGrowBy elements, or by an amount that grows with the
   array when nGrowBy is -1 (the default). */
template <class TYPE, class ARG_TYPE = const TYPE &>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override { RemoveAll(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // Gives -1 for an empty array, so a loop from 0 up to and including this bound runs zero times.
  INT_PTR GetUpperBound() const { return m_nSize - 1; }
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);

  void FreeExtra();
  // Releases the memory as well as the elements; the -1 leaves the growth setting as it was.
  void RemoveAll() { SetSize(0, -1); }

  // The caller must keep the index in range: unlike RemoveAt, this has no exception behind its
  // ASSERT.
  const TYPE &GetAt(INT_PTR nIndex) const {
    ASSERT(nIndex >= 0 && nIndex < m_nSize);
    return m_pData[nIndex];
  }
  TYPE &GetAt(INT_PTR nIndex) {
    ASSERT(nIndex >= 0 && nIndex < m_nSize);
    return m_pData[nIndex];
  }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) {
    ASSERT(nIndex >= 0 && nIndex < m_nSize);
    m_pData[nIndex] = newElement;
  }
  TYPE &ElementAt(INT_PTR nIndex) { return GetAt(nIndex); }
  const TYPE &ElementAt(INT_PTR nIndex) const { return GetAt(nIndex); }
  // The pointer holds until the array next reallocates or is emptied, and is null while there is
  // no buffer.
  const TYPE *GetData() const { return m_pData; }
  TYPE *GetData() { return m_pData; }

  /* Sets the element, growing the array to hold it. */
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  /* The index of the new element. */
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  /* The index of the first appended element. */
  INT_PTR Append(const CArray &src);
  void Copy(const CArray &src);

  const TYPE &operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE &operator[](INT_PTR nIndex) { return GetAt(nIndex); }

  /* nCount copies of the element before nIndex (past the end: the array
     grows to take them at nIndex). */
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
  void InsertAt(INT_PTR nStartIndex, CArray *pNewArray);

 protected:
  // The buffer has room for m_nMaxSize elements, but only the first m_nSize are constructed. The
  // rest is raw memory, which must be constructed before it is assigned to.
  TYPE *m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  // Zero selects the computed growth step in SetSize.
  INT_PTR m_nGrowBy = 0;

 private:
  void Reallocate(INT_PTR nNewMax);
};

// Moves the elements into a new buffer, which invalidates pointers and references to them. nNewMax
// must be at least m_nSize.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Reallocate(INT_PTR nNewMax) {
  // Allocating comes first, so if it throws the array still has its old buffer and counts.
  TYPE *pNewData = static_cast<TYPE *>(::operator new(static_cast<size_t>(nNewMax) * sizeof(TYPE)));
  for (INT_PTR i = 0; i < m_nSize; ++i) {
    ::new (static_cast<void *>(pNewData + i)) TYPE(std::move(m_pData[i]));
    m_pData[i].~TYPE();
  }
  ::operator delete(m_pData);
  m_pData = pNewData;
  m_nMaxSize = nNewMax;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  ASSERT(nNewSize >= 0);
  if (nNewSize < 0) AfxThrowNotSupportedException();
  // A negative nGrowBy keeps the present setting, which is how the other methods resize without
  // disturbing it.
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    DestructElements(m_pData, m_nSize);
    ::operator delete(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return;
  }
  if (nNewSize > m_nMaxSize) {
    INT_PTR nGrow = m_nGrowBy;
    if (nGrow == 0) {
      // An eighth of the size, held between 4 and 1024: 10 elements give 4, 100 give 12 and 20000
      // give 1024. Growth in proportion keeps repeated Add calls from reallocating each time.
      nGrow = m_nSize / 8;
      nGrow = nGrow < 4 ? 4 : nGrow > 1024 ? 1024 : nGrow;
    }
    // The first buffer is exactly the size asked for, later ones include a reserve. SetSize(50) on
    // an empty array allocates 50; going on to 51 adds a step of 6 and allocates 56. A jump larger
    // than the step, such as to 200, gets just what it needs.
    INT_PTR nNewMax = m_pData == nullptr ? nNewSize : m_nMaxSize + nGrow;
    if (nNewMax < nNewSize) nNewMax = nNewSize;
    Reallocate(nNewMax);
  }
  // Both branches measure from the old size, so m_nSize changes only after them. Shrinking to a
  // size above zero keeps the buffer.
  if (nNewSize > m_nSize)
    ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
  else
    DestructElements(m_pData + nNewSize, m_nSize - nNewSize);
  m_nSize = nNewSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  if (m_nSize == m_nMaxSize) return;
  // RemoveAt can leave an array with no elements but with its buffer, which is released here.
  if (m_nSize == 0) {
    ::operator delete(m_pData);
    m_pData = nullptr;
    m_nMaxSize = 0;
    return;
  }
  Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  ASSERT(nIndex >= 0);
  if (nIndex < 0) AfxThrowNotSupportedException();
  // Elements between the old end and nIndex get default values: with 3 elements, setting index 6
  // makes the size 7 and leaves 3 to 5 at their defaults.
  if (nIndex >= m_nSize) {
    /* The element may live in this array: copy it before growing. */
    TYPE copy(newElement);
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(copy);
    return;
  }
  m_pData[nIndex] = newElement;
}

template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray &src) {
  // The source must be another array, because resizing this one would also change the size and
  // data the copy reads next.
  ASSERT(this != &src);
  INT_PTR nOldSize = m_nSize;
  SetSize(m_nSize + src.m_nSize, -1);
  CopyElements<TYPE>(m_pData + nOldSize, src.m_pData, src.m_nSize);
  return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray &src) {
  if (this == &src) return;
  // Elements already here are assigned over, not rebuilt. An empty source releases the buffer, and
  // the copy then has nothing to do.
  SetSize(src.m_nSize, -1);
  CopyElements<TYPE>(m_pData, src.m_pData, src.m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  ASSERT(nIndex >= 0 && nCount > 0);
  if (nIndex < 0 || nCount <= 0) AfxThrowNotSupportedException();
  // newElement may refer to an element of this array, which growing or shifting would move, so its
  // value is saved first.
  TYPE copy(newElement);
  if (nIndex >= m_nSize) {
    SetSize(nIndex + nCount, -1);
  } else {
    INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // Works from the back so that nothing is overwritten before it has moved. Inserting 2 at index
    // 1 of a, b, c moves c from 2 to 4 and b from 1 to 3, which frees 1 and 2.
    for (INT_PTR i = nOldSize - 1; i >= nIndex; --i) m_pData[i + nCount] = std::move(m_pData[i]);
  }
  for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = copy;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  ASSERT(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= m_nSize);
  if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) AfxThrowNotSupportedException();
  // Closes the gap from the front. Removing 2 at index 1 of a, b, c, d, e moves d to 1 and e to 2;
  // slots 3 and 4 are then destroyed. The buffer keeps its capacity.
  for (INT_PTR i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = std::move(m_pData[i + nCount]);
  DestructElements(m_pData + m_nSize - nCount, nCount);
  m_nSize -= nCount;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, CArray *pNewArray) {
  ASSERT(pNewArray != nullptr && nStartIndex >= 0);
  if (pNewArray == nullptr || nStartIndex < 0) AfxThrowNotSupportedException();
  if (pNewArray->GetSize() == 0) return;
  // Opens the whole gap in one shift, filled with copies of the first element; the loop then
  // writes the proper values over them.
  InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->GetSize());
  for (INT_PTR i = 0; i < pNewArray->GetSize(); ++i) SetAt(nStartIndex + i, pNewArray->GetAt(i));
}

/* ---- CList ----
   A doubly linked list; a POSITION is a node, valid until it is removed. */
template <class TYPE, class ARG_TYPE = const TYPE &>
class CList : public CObject {
 protected:
  // NewNode fills this by position in braces, so the order of the fields matters there.
  struct CNode {
    CNode *pNext;
    CNode *pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE &GetHead() {
    ASSERT(m_pNodeHead != nullptr);
    return m_pNodeHead->data;
  }
  const TYPE &GetHead() const {
    ASSERT(m_pNodeHead != nullptr);
    return m_pNodeHead->data;
  }
  TYPE &GetTail() {
    ASSERT(m_pNodeTail != nullptr);
    return m_pNodeTail->data;
  }
  const TYPE &GetTail() const {
    ASSERT(m_pNodeTail != nullptr);
    return m_pNodeTail->data;
  }

  TYPE RemoveHead();
  TYPE RemoveTail();
  // In an empty list the head is null, so InsertBefore gets a NULL position and makes the element
  // both head and tail. AddTail relies on InsertAfter in the same way.
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(Position(m_pNodeHead), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(Position(m_pNodeTail), newElement); }
  void AddHead(CList *pNewList);
  void AddTail(CList *pNewList);
  void RemoveAll();

  POSITION GetHeadPosition() const { return Position(m_pNodeHead); }
  POSITION GetTailPosition() const { return Position(m_pNodeTail); }
  /* The element at rPosition; rPosition moves on (NULL after the last). */
  TYPE &GetNext(POSITION &rPosition) {
    // The position moves on before the element is returned, so a caller that kept the old position
    // can remove that element and still continue the walk.
    CNode *pNode = Node(rPosition);
    rPosition = Position(pNode->pNext);
    return pNode->data;
  }
  const TYPE &GetNext(POSITION &rPosition) const {
    CNode *pNode = Node(rPosition);
    rPosition = Position(pNode->pNext);
    return pNode->data;
  }
  TYPE &GetPrev(POSITION &rPosition) {
    CNode *pNode = Node(rPosition);
    rPosition = Position(pNode->pPrev);
    return pNode->data;
  }
  const TYPE &GetPrev(POSITION &rPosition) const {
    CNode *pNode = Node(rPosition);
    rPosition = Position(pNode->pPrev);
    return pNode->data;
  }
  TYPE &GetAt(POSITION position) { return Node(position)->data; }
  const TYPE &GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position);

  /* With a NULL position, at the head (InsertBefore) or tail (InsertAfter). */
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

  /* The first element equal to searchValue after startAfter (NULL: from
     the head), or NULL. */
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const;
  /* The nIndex-th element from the head, or NULL. */
  POSITION FindIndex(INT_PTR nIndex) const;

 protected:
  static POSITION Position(CNode *pNode) { return reinterpret_cast<POSITION>(pNode); }
  static CNode *Node(POSITION position) {
    ASSERT(position != NULL && position != BEFORE_START_POSITION);
    return reinterpret_cast<CNode *>(position);
  }
  // Sets only the new node's own links and the count. The caller must still point the neighbours,
  // or the list's head and tail, at it.
  CNode *NewNode(CNode *pPrev, CNode *pNext, ARG_TYPE value) {
    CNode *pNode = new CNode{pNext, pPrev, TYPE(value)};
    ++m_nCount;
    return pNode;
  }
  // The node must already be unlinked, since nothing here repairs its neighbours.
  void FreeNode(CNode *pNode) {
    delete pNode;
    --m_nCount;
  }

  // Head and tail are both null in an empty list and both set otherwise; the head has no pPrev and
  // the tail no pNext.
  CNode *m_pNodeHead = nullptr;
  CNode *m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead() {
  ASSERT(m_pNodeHead != nullptr);
  if (m_pNodeHead == nullptr) AfxThrowNotSupportedException();
  // The value is taken out before RemoveAt deletes the node that holds it.
  TYPE value = std::move(m_pNodeHead->data);
  RemoveAt(Position(m_pNodeHead));
  return value;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail() {
  ASSERT(m_pNodeTail != nullptr);
  if (m_pNodeTail == nullptr) AfxThrowNotSupportedException();
  TYPE value = std::move(m_pNodeTail->data);
  RemoveAt(Position(m_pNodeTail));
  return value;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList *pNewList) {
  ASSERT(pNewList != nullptr && pNewList != this);
  // Walks the other list backwards so that its order survives: putting a, b in front of c adds b,
  // then a, giving a, b, c. The other list keeps its elements.
  for (POSITION pos = pNewList->GetTailPosition(); pos != NULL;) AddHead(pNewList->GetPrev(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList *pNewList) {
  // With two or more elements, a list added to itself would keep meeting the nodes it had just
  // added, and the walk would not end.
  ASSERT(pNewList != nullptr && pNewList != this);
  for (POSITION pos = pNewList->GetHeadPosition(); pos != NULL;) AddTail(pNewList->GetNext(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
  for (CNode *pNode = m_pNodeHead; pNode != nullptr;) {
    // The link is read before the node that holds it is deleted.
    CNode *pNext = pNode->pNext;
    delete pNode;
    pNode = pNext;
  }
  m_pNodeHead = m_pNodeTail = nullptr;
  m_nCount = 0;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position) {
  // The two assignments below change either a neighbour's link or, at an end of the list, the
  // list's own head or tail. Removing the sole node sets both to null.
  CNode *pOld = Node(position);
  (pOld == m_pNodeHead ? m_pNodeHead : pOld->pPrev->pNext) = pOld->pNext;
  (pOld == m_pNodeTail ? m_pNodeTail : pOld->pNext->pPrev) = pOld->pPrev;
  FreeNode(pOld);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement) {
  if (position == NULL) {
    CNode *pNew = NewNode(nullptr, m_pNodeHead, newElement);
    (m_pNodeHead ? m_pNodeHead->pPrev : m_pNodeTail) = pNew;
    m_pNodeHead = pNew;
    return Position(pNew);
  }
  CNode *pOld = Node(position);
  CNode *pNew = NewNode(pOld->pPrev, pOld, newElement);
  (pOld->pPrev ? pOld->pPrev->pNext : m_pNodeHead) = pNew;
  // Changed last, because the line above still needs the old neighbour through this link.
  pOld->pPrev = pNew;
  return Position(pNew);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement) {
  if (position == NULL) {
    CNode *pNew = NewNode(m_pNodeTail, nullptr, newElement);
    (m_pNodeTail ? m_pNodeTail->pNext : m_pNodeHead) = pNew;
    m_pNodeTail = pNew;
    return Position(pNew);
  }
  CNode *pOld = Node(position);
  CNode *pNew = NewNode(pOld, pOld->pNext, newElement);
  (pOld->pNext ? pOld->pNext->pPrev : m_pNodeTail) = pNew;
  pOld->pNext = pNew;
  return Position(pNew);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  // The search starts behind startAfter, so passing the previous match finds the next one.
  CNode *pNode = startAfter == NULL ? m_pNodeHead : Node(startAfter)->pNext;
  for (; pNode != nullptr; pNode = pNode->pNext)
    if (CompareElements<TYPE>(&pNode->data, &searchValue)) return Position(pNode);
  return NULL;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(INT_PTR nIndex) const {
  // Rejecting indices outside the count lets the walk below follow links without testing for null.
  if (nIndex < 0 || nIndex >= m_nCount) return NULL;
  CNode *pNode = m_pNodeHead;
  while (nIndex-- > 0) pNode = pNode->pNext;
  return Position(pNode);
}

/* ---- CMap ----
   A hash table of 17 buckets unless InitHashTable sets another size
   (before the first element). SetAt and operator[] replace the value of a
   key that is there. GetNextAssoc visits bucket by bucket, the newest key
   of a bucket first. */
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 protected:
  struct CAssoc {
    CAssoc *pNext;
    // Kept so that GetNextAssoc can go on to the following buckets without hashing the key again.
    UINT nBucket;
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  ~CMap() override {
    RemoveAll();
    delete[] m_pHashTable;
  }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // When the key is absent rValue keeps what it held, and nothing is added, unlike with
  // operator[].
  BOOL Lookup(ARG_KEY key, VALUE &rValue) const {
    UINT nHash;
    CAssoc *pAssoc = GetAssocAt(key, nHash);
    if (pAssoc == nullptr) return FALSE;
    rValue = pAssoc->value;
    return TRUE;
  }
  /* The value of the key, a new default value when the key is new. */
  VALUE &operator[](ARG_KEY key);
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();

  // An empty map gives NULL, so a loop that runs until NULL does not start and GetNextAssoc is not
  // called without elements.
  POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const;

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

 protected:
  // nHash is set to the bucket number even when the key is not found, which tells operator[] where
  // to put a new one.
  CAssoc *GetAssocAt(ARG_KEY key, UINT &nHash) const {
    nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    if (m_pHashTable == nullptr) return nullptr;
    for (CAssoc *pAssoc = m_pHashTable[nHash]; pAssoc != nullptr; pAssoc = pAssoc->pNext)
      if (CompareElements(&pAssoc->key, &key)) return pAssoc;
    return nullptr;
  }

  // Null until the first insertion or an InitHashTable that allocates, and again after RemoveAll,
  // so the methods that search test for it.
  CAssoc **m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  ASSERT(m_nCount == 0 && hashSize > 0);
  // A map with elements is left as it is, since its nodes were placed by the old size and would be
  // looked for in other buckets under a new one.
  if (m_nCount != 0 || hashSize == 0) return;
  delete[] m_pHashTable;
  m_pHashTable = nullptr;
  // The trailing parentheses set each bucket to null, which marks an empty chain.
  if (bAllocNow) m_pHashTable = new CAssoc *[hashSize]();
  m_nHashTableSize = hashSize;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE &CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  UINT nHash;
  CAssoc *pAssoc = GetAssocAt(key, nHash);
  if (pAssoc != nullptr) return pAssoc->value;
  // The table is made with the size that nHash was reduced by, so the bucket found above still
  // holds.
  if (m_pHashTable == nullptr) InitHashTable(m_nHashTableSize);
  // The new node points to the bucket's former first node and then takes its place. A number or
  // pointer value starts at zero.
  pAssoc = new CAssoc{m_pHashTable[nHash], nHash, KEY(key), VALUE()};
  m_pHashTable[nHash] = pAssoc;
  ++m_nCount;
  return pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (m_pHashTable == nullptr) return FALSE;
  // Points at whichever pointer leads to the current node, the bucket's own or the previous node's
  // pNext, so unlinking is the same at the front of a chain as further along.
  CAssoc **ppPrev = &m_pHashTable[HashKey<ARG_KEY>(key) % m_nHashTableSize];
  for (CAssoc *pAssoc = *ppPrev; pAssoc != nullptr; ppPrev = &pAssoc->pNext, pAssoc = pAssoc->pNext) {
    if (!CompareElements(&pAssoc->key, &key)) continue;
    *ppPrev = pAssoc->pNext;
    delete pAssoc;
    --m_nCount;
    return TRUE;
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable != nullptr) {
    // m_nHashTableSize is left alone, so the next insertion builds a table of the same size.
    for (UINT nHash = 0; nHash < m_nHashTableSize; ++nHash) {
      for (CAssoc *pAssoc = m_pHashTable[nHash]; pAssoc != nullptr;) {
        CAssoc *pNext = pAssoc->pNext;
        delete pAssoc;
        pAssoc = pNext;
      }
    }
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
  }
  m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const {
  ASSERT(m_pHashTable != nullptr && rNextPosition != NULL);
  CAssoc *pAssoc = reinterpret_cast<CAssoc *>(rNextPosition);
  // The first call of a walk looks for the first bucket in use. The map must have elements,
  // because the node found is read straight afterwards.
  if (rNextPosition == BEFORE_START_POSITION) {
    pAssoc = nullptr;
    for (UINT nBucket = 0; nBucket < m_nHashTableSize && pAssoc == nullptr; ++nBucket) pAssoc = m_pHashTable[nBucket];
  }
  // The following node is found before this one is handed out: first along the chain, then in
  // later buckets. If none is left the position becomes NULL. The caller can therefore remove the
  // key just returned and go on.
  CAssoc *pNext = pAssoc->pNext;
  for (UINT nBucket = pAssoc->nBucket + 1; pNext == nullptr && nBucket < m_nHashTableSize; ++nBucket)
    pNext = m_pHashTable[nBucket];
  rNextPosition = reinterpret_cast<POSITION>(pNext);
  rKey = pAssoc->key;
  rValue = pAssoc->value;
}

}  // namespace QUIV_AFX_BUILD

#endif
