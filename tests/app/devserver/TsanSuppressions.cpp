// The HTTP server library is prebuilt without ThreadSanitizer instrumentation:
// the memory its worker threads share through intercepted calls (memcpy,
// memcmp) looks unsynchronised. Reports whose calls come from inside it are
// dropped; races in the server's own code are still reported.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif
