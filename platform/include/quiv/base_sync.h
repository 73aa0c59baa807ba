#ifndef QUIV_BASE_SYNC_H
#define QUIV_BASE_SYNC_H

#include "../windef.h"

#endif
