#ifndef QUIV_BASE_PROCESS_H
#define QUIV_BASE_PROCESS_H

#include "../windef.h"

#endif
