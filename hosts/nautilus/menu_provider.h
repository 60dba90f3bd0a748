#pragma once

#include <glib-object.h>

namespace NautilusHost {

// Registers "TandrelMenuProvider", a GObject type implementing NautilusMenuProvider, and the
// menu item type it makes, with the module that Nautilus loaded us through; returns the provider.
GType registerMenuProvider(GTypeModule* module);

}  // namespace NautilusHost
