#pragma once

#include <glib-object.h>

namespace NautilusHost {

// Registers "TandrelMenuProvider", a GObject type implementing NautilusMenuProvider, with the
// module that Nautilus loaded us through; returns its type.
GType registerMenuProvider(GTypeModule* module);

}  // namespace NautilusHost
