// fontconfig, which Qt sets fonts up through, keeps one pattern for the life of the process and
// never frees it: a leak at exit that is not ours. Only a leak-checking build reads this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
