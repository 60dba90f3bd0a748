// A GTK 3 application pasting: prints the clipboard's text, exits 1 when there is none.
// A Wayland compositor offers the clipboard only to a client with a window it has focused, so
// there it shows one and asks until the text comes, at most five seconds.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

static int status = 1;
static gint64 deadline;

static gboolean ask(gpointer data);

static void received(GtkClipboard* clipboard, const gchar* text, gpointer data) {
  (void)clipboard;
  (void)data;
  if (text != NULL) {
    fwrite(text, 1, strlen(text), stdout);
    status = 0;
    gtk_main_quit();
  } else if (g_get_monotonic_time() > deadline) {
    gtk_main_quit();
  } else {
    g_timeout_add(100, ask, NULL);
  }
}

static gboolean ask(gpointer data) {
  (void)data;
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), received, NULL);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
    deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    gtk_widget_show(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_timeout_add(100, ask, NULL);
    gtk_main();
    return status;
  }
#endif
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (text == NULL) return 1;
  fwrite(text, 1, strlen(text), stdout);
  g_free(text);
  return 0;
}
