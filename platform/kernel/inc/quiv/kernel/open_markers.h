// Holds of a process on a machine-wide thing (an open device, a service
// handle), counted across every process of the machine root: each hold is
// a file named by the holder's process id in a folder under run/, removed
// when the hold ends; the holds of processes that died are dropped when
// they are counted.
#pragma once

#include <string>

#include "quiv/kernel/export.h"

namespace quiv {

class QUIV_INTERNAL OpenMarker {
 public:
  // folder: relative to the machine's run/ folder ("devices/KVPROTOCOL0.opens").
  explicit OpenMarker(const std::string &folder);
  ~OpenMarker();
  OpenMarker(const OpenMarker &) = delete;
  OpenMarker &operator=(const OpenMarker &) = delete;

 private:
  std::string path_;
};

struct MarkerCounts {
  unsigned thisProcess = 0;
  unsigned machine = 0;  // this process's among them
};

// The live holds in a folder of run/.
QUIV_INTERNAL MarkerCounts CountOpenMarkers(const std::string &folder);

// Host path of a file or folder below the machine's run/ folder.
QUIV_INTERNAL std::string RunPath(const std::string &relative);

}  // namespace quiv
