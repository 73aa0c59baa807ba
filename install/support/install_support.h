// The installer support library: what every installer program builds in.
#pragma once

#include "ci_string.h"
#include "glue_log.h"
#include "install_constants.h"
#include "install_registry.h"
#include "install_utils.h"
