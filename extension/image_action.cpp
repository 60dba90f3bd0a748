#include "extension/finder_sync.h"

void FinderSync::imageAction(const MenuItem*) {}
