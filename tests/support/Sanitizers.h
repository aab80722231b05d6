#pragma once
// The sanitizer a test program was built with, for the few tests that belong to one build.

#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_SANITIZER 1
#endif
#endif

// Clang's ThreadSanitizer runtime is linked whole into each program, its operator new and
// delete with it: a program cannot replace them there.
#if defined(QM_THREAD_SANITIZER) && defined(__clang__)
#define QM_RUNTIME_OWNS_OPERATOR_NEW 1
#endif

namespace testsupport {

#ifdef QM_THREAD_SANITIZER
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace testsupport
