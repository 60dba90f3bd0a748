// A Qt application pasting: prints the clipboard's text, exits 1 when there is none.
// A Wayland compositor offers the clipboard only to a client with a window it has focused, so
// there it shows one and asks until the text comes, at most five seconds.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QRasterWindow>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QRasterWindow window;  // mapped only once it has drawn
  QElapsedTimer waited;
  QByteArray text;
  auto ask = [&] {
    text = QGuiApplication::clipboard()->text().toUtf8();
    if (!text.isEmpty() || waited.elapsed() > 5000) app.quit();
  };
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    window.resize(64, 64);
    window.show();
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, ask);
    poll.start(100);
    app.exec();
  } else {
    text = QGuiApplication::clipboard()->text().toUtf8();
  }
  if (text.isEmpty()) return 1;
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  return 0;
}
