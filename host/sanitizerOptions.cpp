// The options every program of the AddressSanitizer build starts with.
//
// The leak check does not follow __tls_get_addr. With it followed, GCC 12's
// runtime takes a thread's dynamic TLS block that happens to start 16 bytes
// into a page for an old-glibc block and reads its bounds from the two words
// before it, which are the allocator's own chunk header. The leak check's
// tracer then scans a range that is not memory and the program dies after
// its work is done. The modules we load (the effect, Mesa's driver, LLVM)
// give every render thread such blocks, so some layouts always hit it.
// Unfollowed, those blocks are still scanned: each thread's block vector,
// reached from its static TLS, points to them.
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
