#include "extension/finder_sync.h"

void FinderSync::sendToOmbrix(const MenuItem*) {}
