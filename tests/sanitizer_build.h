#pragma once
// Whether this test program was built with the address sanitizer (the sanitize pass of the test
// command): its allocator holds freed blocks back and it runs several times slower, so the few tests
// that measure memory or play many levels say so here.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
