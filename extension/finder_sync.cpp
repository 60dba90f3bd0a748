#include "extension/finder_sync.h"
