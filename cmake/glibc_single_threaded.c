/* The C++ standard library linked into the add-on was built for glibc 2.32 or newer, and reads
 * __libc_single_threaded to skip atomic operations while a process has one thread. An older glibc
 * has no such variable, so the add-on carries its own, hidden from every other module and never
 * set: the library then always takes the atomic path, which is right in any process. */
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
