// The GL driver and D-Bus keep a few allocations for the life of the process, in frames the leak
// checker cannot name (the driver is loaded and unloaded at run time), so this one program runs
// without the leak check; every other test program keeps it. Address and undefined-behaviour
// checks stay on here too.

extern "C" const char* __asan_default_options();                              // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }  // NOLINT
