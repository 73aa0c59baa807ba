// The device registry behind CreateFile's device paths, and the NUL device;
// the devices of the layer's device handlers come after them.

#include "quiv/kernel/devices.h"

#include <map>
#include <mutex>

#include "quiv/kernel/device_handlers.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

// Reads end at once; writes take everything.
class CNullDevice final : public IoObject {
 public:
  const char *TypeName() const override { return "NulDevice"; }
  BOOL Read(void *, DWORD, DWORD *read) override {
    if (read) *read = 0;
    return TRUE;
  }
  BOOL Write(const void *, DWORD toWrite, DWORD *written) override {
    if (written) *written = toWrite;
    return TRUE;
  }
  DWORD FileType() const override { return FILE_TYPE_CHAR; }
};

struct Registry {
  std::mutex lock;
  std::map<std::u16string, DeviceOpener> openers;  // by upper-cased name
};

Registry &Devices() {
  static Registry *registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterDevice(std::u16string_view name, DeviceOpener opener) {
  Registry &r = Devices();
  std::lock_guard<std::mutex> hold(r.lock);
  r.openers[Upcase(name)] = std::move(opener);
}

void UnregisterDevice(std::u16string_view name) {
  Registry &r = Devices();
  std::lock_guard<std::mutex> hold(r.lock);
  r.openers.erase(Upcase(name));
}

DWORD OpenDevice(const DeviceOpenRequest &request, std::shared_ptr<IoObject> *object) {
  std::u16string key = Upcase(request.name);
  DeviceOpener opener;
  {
    Registry &r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.openers.find(key);
    if (found != r.openers.end()) opener = found->second;
  }
  if (opener) {
    // The opener runs outside the lock: it may register devices itself.
    DWORD error = opener(request, object);
    if (error == ERROR_SUCCESS && !*object) error = ERROR_GEN_FAILURE;
    return error;
  }
  if (key == u"NUL") {
    *object = std::make_shared<CNullDevice>();
    return ERROR_SUCCESS;
  }
  return OpenHandlerDevice(request, object);
}

}  // namespace quiv
