// KESTRIX_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer, by GCC
// or by clang, and 0 otherwise: such a build reports crashes through
// handlers of its own and needs file handles of its own.
#ifndef KESTRIX_RUNTIME_SANITIZER_H_
#define KESTRIX_RUNTIME_SANITIZER_H_

#if defined(__SANITIZE_ADDRESS__)
#define KESTRIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIX_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef KESTRIX_ADDRESS_SANITIZER
#define KESTRIX_ADDRESS_SANITIZER 0
#endif

#endif  // KESTRIX_RUNTIME_SANITIZER_H_
