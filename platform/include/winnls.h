#ifndef QUIV_WINNLS_H
#define QUIV_WINNLS_H

#include "windef.h"

#endif
