#ifndef QUIV_BASE_TIME_H
#define QUIV_BASE_TIME_H

#include "../windef.h"

#endif
