#pragma once

// The Linux registry store under the name that tools outside the code compile against.
#include "linux/store/SqliteRegistry.h"
