#include "hosts/cli/command_desktop.h"

// Filled in when the Linux platform layer lands.
