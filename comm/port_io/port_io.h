// The port I/O library: the maker's port drivers as the system reaches
// them.
//   KVIoUtil      OS kinds, port kinds and the device names of the drivers
//   IoInterface   reads, writes and device controls on one port
//   KVIoRegistry  the drivers' configuration, one key per printer model
//   KVIoInstall   installing, reloading and removing the drivers
//   IoTrace       diagnostic lines, filtered by a build-time threshold
//
// The drivers' string table (the registry lines they need, the install
// mode on Windows 2000) lives in their string DLL Dravu00, in the system
// folder beside them: GetResourceString reads the running program's own
// module first and, when string 61440 there is not the drivers' signature,
// Dravu00 loaded as a data file.
#pragma once

#include "io_interface.h"
#include "io_trace.h"
#include "kv_io_install.h"
#include "kv_io_registry.h"
#include "kv_io_strings.h"
#include "kv_io_util.h"
