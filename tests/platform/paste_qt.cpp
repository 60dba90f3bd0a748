// A Qt application pasting: prints the clipboard's text, exits 1 when there is none.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  if (text.isEmpty()) return 1;
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  return 0;
}
