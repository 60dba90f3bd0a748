// Libraries that are not built with the thread sanitizer. GLib's futex-based mutexes, GSlice, the
// GDBus worker thread and libvips' thread pool synchronise in ways the sanitizer cannot see, so
// the work they hand between threads (including the codec libraries libvips drives) shows up as
// races inside them; nss_wrapper, the tests' stand-in user database, locks in ways it cannot
// follow. Only a thread-sanitizer build reads this.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libvips.so\n"
         "race:libtiff.so\n"
         "race:libpng16.so\n"
         "race:libjpeg.so\n"
         "race:libwebp.so\n"
         "race:libgif.so\n"
         "race:libcgif.so\n"
         "race:libwebpdemux.so\n"
         "race:libwebpmux.so\n"
         "race:libspng.so\n"
         "race:libimagequant.so\n"
         "race:liborc-0.4.so\n"
         "race:libheif.so\n"
         "race:libde265.so\n"
         "race:libx265.so\n"
         "race:libaom.so\n"
         "race:libdav1d.so\n"
         "race:libopenjp2.so\n"
         "race:libMagickCore-6.Q16.so\n"
         "race:liblcms2.so\n"
         "race:libexif.so\n"
         "race:libz.so\n"
         "called_from_lib:libvips.so\n"
         "mutex:libnss_wrapper.so\n"
         "race:libnss_wrapper.so\n";
}
