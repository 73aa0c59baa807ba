#ifndef QUIV_BASE_FILES_H
#define QUIV_BASE_FILES_H

#include "../windef.h"

#endif
