// The GDI object table and the object calls: GetObjectType, GetObject,
// DeleteObject, SelectObject, GetCurrentObject.

#include <cstring>
#include <mutex>
#include <vector>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/objects.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

GdiObject::~GdiObject() = default;

int GdiObject::GetObjectData(int, void *, bool) const { return 0; }

HGDIOBJ GdiObject::SelectInto(DeviceContext &, HGDIOBJ) { return nullptr; }

int CopyObjectAnswer(const void *answer, int answerSize, int size, void *buffer) {
  if (!buffer) return answerSize;
  if (size <= 0) return 0;
  int n = size < answerSize ? size : answerSize;
  memcpy(buffer, answer, size_t(n));
  return n;
}

namespace {

constexpr DWORD kIndexBits = 16;
constexpr DWORD kMaxSlots = (1u << kIndexBits) - 1;
constexpr DWORD kStockBit = 0x00800000;

// The kind byte of a handle, by OBJ_* type.
DWORD KindByte(DWORD type) {
  switch (type) {
    case OBJ_DC:
      return 0x01;
    case OBJ_MEMDC:
      return 0x21;
    case OBJ_REGION:
      return 0x04;
    case OBJ_BITMAP:
      return 0x05;
    case OBJ_PAL:
      return 0x08;
    case OBJ_FONT:
      return 0x0A;
    case OBJ_BRUSH:
      return 0x10;
    case OBJ_PEN:
      return 0x30;
    case OBJ_EXTPEN:
      return 0x50;
    default:
      return 0x7F & type;
  }
}

struct Slot {
  GdiObjectRef object;
  DWORD generation = 0;
  HGDIOBJ handle = nullptr;
};

struct ObjectTable {
  std::mutex lock;
  std::vector<Slot> slots{1};  // slot 0 stands for NULL
  std::vector<DWORD> free;
};

ObjectTable &Table() {
  // Never destroyed: objects may be deleted from other static destructors.
  static ObjectTable *table = new ObjectTable;
  return *table;
}

DWORD SlotIndex(HGDIOBJ handle) { return DWORD(reinterpret_cast<UINT_PTR>(handle)) & kMaxSlots; }

// The slot of a live handle; the caller holds the lock.
Slot *LiveSlot(ObjectTable &table, HGDIOBJ handle) {
  UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
  if (value == 0 || value > 0xFFFFFFFFu) return nullptr;
  DWORD index = SlotIndex(handle);
  if (index == 0 || index >= table.slots.size()) return nullptr;
  Slot &slot = table.slots[index];
  if (!slot.object || slot.handle != handle) return nullptr;
  return &slot;
}

}  // namespace

HGDIOBJ InsertObject(GdiObjectRef object) {
  ObjectTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  DWORD index;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    if (table.slots.size() > kMaxSlots) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    index = DWORD(table.slots.size());
    table.slots.emplace_back();
  }
  Slot &slot = table.slots[index];
  slot.generation = (slot.generation + 1) & 0x7F;
  DWORD value = index | KindByte(object->Type()) << kIndexBits | slot.generation << 24;
  if (object->IsStock()) value |= kStockBit;
  slot.handle = reinterpret_cast<HGDIOBJ>(UINT_PTR(value));
  slot.object = std::move(object);
  return slot.handle;
}

GdiObjectRef ReferenceObject(HGDIOBJ handle) {
  ObjectTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  Slot *slot = LiveSlot(table, handle);
  return slot ? slot->object : nullptr;
}

bool RemoveObject(HGDIOBJ handle) {
  ObjectTable &table = Table();
  GdiObjectRef object;  // released outside the lock
  std::lock_guard<std::mutex> hold(table.lock);
  Slot *slot = LiveSlot(table, handle);
  if (!slot) return false;
  object = std::move(slot->object);
  slot->handle = nullptr;
  table.free.push_back(SlotIndex(handle));
  return true;
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI DWORD WINAPI GetObjectType(HGDIOBJ h) {
  GdiObjectRef object = ReferenceObject(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, 0);
  return object->Type();
}

WINGDIAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiObjectRef object = ReferenceObject(h);
  if (!object) return 0;
  return object->GetObjectData(c, pv, true);
}

WINGDIAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  GdiObjectRef object = ReferenceObject(h);
  if (!object) return 0;
  return object->GetObjectData(c, pv, false);
}

// A selected object (in the DC's current or a saved state) is not
// deleted, and DeleteObject says so by failing.
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  GdiObjectRef object = ReferenceObject(ho);
  if (!object) return Fail(ERROR_INVALID_PARAMETER);
  if (object->IsStock()) return TRUE;
  if (object->Type() == OBJ_DC || object->Type() == OBJ_MEMDC) return DeleteDC(static_cast<HDC>(ho));
  if (object->SelectCount() > 0) return FALSE;
  return RemoveObject(ho);
}

WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return nullptr;
  GdiObjectRef object = ReferenceObject(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, nullptr);
  return object->SelectInto(*dc, h);
}

WINGDIAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return nullptr;
  const DcState &state = dc->State();
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return state.pen.Handle();
    case OBJ_BRUSH:
      return state.brush.Handle();
    case OBJ_FONT:
      return state.font.Handle();
    case OBJ_PAL:
      return state.palette.Handle();
    case OBJ_BITMAP:
      return state.bitmap.Handle();
    default:
      return Fail(ERROR_INVALID_PARAMETER, nullptr);
  }
}

}  // extern "C"
