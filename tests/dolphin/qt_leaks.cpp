// Leaks at exit inside Qt's own libraries, which the harness cannot free. Only a leak-checking
// build reads this.
// - fontconfig, which Qt sets fonts up through, keeps one pattern for the life of the process and
//   never frees it.
// - The offscreen platform makes its screen objects once, when the QApplication starts, and the
//   application is kept to the end. Once a library has been loaded after Qt (Tandrel's desktop
//   module is, on the first editor icon), the leak checker no longer follows Qt's references to
//   them and reports them at exit; loading that module before Qt starts makes the report go away.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libqoffscreen.so\n"; }
