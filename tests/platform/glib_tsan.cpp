// GLib and GIO are not built with the thread sanitizer, so their own synchronisation (GSlice, the
// GDBus worker thread, the main-context machinery) is invisible to it and shows up as races inside
// them. Only a thread-sanitizer build reads this.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgobject-2.0.so\n";
}
