// A GTK 3 application pasting: prints the clipboard's text, exits 1 when there is none.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (text == NULL) return 1;
  fwrite(text, 1, strlen(text), stdout);
  g_free(text);
  return 0;
}
