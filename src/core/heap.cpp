/*
 * Raises glibc's trim threshold once per process; with other C libraries the function does
 * nothing.
 */
#include "core/heap.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovra::core {

void keepFreedHeap()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024); });
#endif
}

} // namespace kovra::core
