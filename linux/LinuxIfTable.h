#pragma once

// The Linux interface table under the name that tools outside the code compile against.
#include "linux/iftable/LinuxIfTable.h"
