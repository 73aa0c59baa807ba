#ifndef QUIV_BASE_PROFILE_H
#define QUIV_BASE_PROFILE_H

#include "../windef.h"

#endif
