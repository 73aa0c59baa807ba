/* Kernel services: handles and errors, the machine, files, strings,
   memory, time, profiles, modules, processes and synchronisation. */
#ifndef QUIV_WINBASE_H
#define QUIV_WINBASE_H

#include "windef.h"
#include "winnt.h"
#include "winerror.h"

#include "quiv/base_core.h"
#include "quiv/base_strings.h"
#include "quiv/base_files.h"
#include "quiv/base_memory.h"
#include "quiv/base_time.h"
#include "quiv/base_profile.h"
#include "quiv/base_debug.h"
#include "quiv/base_modules.h"
#include "quiv/base_process.h"
#include "quiv/base_sync.h"
#include "quiv/wide_crt.h"

#endif
