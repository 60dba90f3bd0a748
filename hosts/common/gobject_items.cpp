/*
 * Ties C++ objects to the lives of GObjects: a Choice is deleted with its signal connection, and a
 * StorageWatch by its provider's finalizer.
 */
#include "hosts/common/gobject_items.h"

namespace Hosts {
namespace {

// Called by the file manager on its main thread.
void activated(gpointer, gpointer choice) { run(*static_cast<const Choice*>(choice)); }

void dropChoice(gpointer choice, GClosure*) { delete static_cast<Choice*>(choice); }

void finalizeProvider(GObject* object) {
  auto* provider = reinterpret_cast<ProviderInstance*>(object);
  delete provider->watch;
  // The watch goes first, as its callback holds the provider's bare pointer; GObject's own
  // finalize must come last.
  provider->watch = nullptr;
  G_OBJECT_CLASS(g_type_class_peek(G_TYPE_OBJECT))->finalize(object);
}

void initProviderClass(gpointer providerClass, gpointer) { G_OBJECT_CLASS(providerClass)->finalize = finalizeProvider; }

}  // namespace

std::string takeString(char* text) {
  std::string taken = text != nullptr ? text : "";
  g_free(text);
  return taken;
}

// Ownership passes to the connection: GLib calls dropChoice when the closure is done with.
void connectChoice(gpointer item, std::unique_ptr<Choice> choice) {
  g_signal_connect_data(item, "activate", G_CALLBACK(activated), choice.release(), dropChoice, GConnectFlags(0));
}

const GTypeInfo& providerTypeInfo() {
  static const GTypeInfo info = {
      sizeof(GObjectClass), nullptr, nullptr, initProviderClass, nullptr, nullptr, sizeof(ProviderInstance), 0, nullptr,
      nullptr,
  };
  return info;
}

// GObject zero-fills new instances, so watch starts null and later calls do nothing. The callback
// takes no reference, which would keep the provider from ever being finalized.
void watchStorage(gpointer provider, void (*itemsUpdated)(gpointer provider)) {
  auto* instance = static_cast<ProviderInstance*>(provider);
  if (instance->watch != nullptr) return;
  instance->watch = new StorageWatch([provider, itemsUpdated] { itemsUpdated(provider); });
}

}  // namespace Hosts
