// A stand-in for an application the session bus starts (DBusActivatable): it takes a moment to
// come up, as a real one does from cold, then writes the URIs it was asked to open, or
// "activated", one a line, into the file named by TDL_RECORDER_OUT before it answers the call.
#include <gio/gio.h>
#include <glib/gstdio.h>

static gboolean quit(gpointer application) {
  g_application_quit(application);
  return G_SOURCE_REMOVE;
}

// Records the text, and quits soon after the answer to the call has gone out, so that the next call
// finds the application not running again.
static void record(GApplication* application, const char* text) {
  g_timeout_add(100, quit, application);
  const char* out = g_getenv("TDL_RECORDER_OUT");
  if (out == NULL) return;
  // Written aside and renamed, so a test that looks for the file never sees half of it.
  char* part = g_strconcat(out, ".part", NULL);
  if (g_file_set_contents(part, text, -1, NULL)) g_rename(part, out);
  g_free(part);
}

static void opened(GApplication* application, GFile** files, gint count, const gchar* hint, gpointer data) {
  (void)hint, (void)data;
  GString* text = g_string_new(NULL);
  for (gint i = 0; i < count; ++i) {
    char* uri = g_file_get_uri(files[i]);
    g_string_append_printf(text, "%s\n", uri);
    g_free(uri);
  }
  record(application, text->str);
  g_string_free(text, TRUE);
}

static void activated(GApplication* application, gpointer data) {
  (void)data;
  record(application, "activated\n");
}

int main(int argc, char** argv) {
  g_usleep(400 * 1000);
  GApplication* application =
      g_application_new("org.tandrel.ColdStart", G_APPLICATION_HANDLES_OPEN | G_APPLICATION_IS_SERVICE);
  g_signal_connect(application, "open", G_CALLBACK(opened), NULL);
  g_signal_connect(application, "activate", G_CALLBACK(activated), NULL);
  const int status = g_application_run(application, argc, argv);
  g_object_unref(application);
  return status;
}
