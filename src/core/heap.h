#pragma once
// The C library's allocator, tuned for paths that allocate and free the same
// large buffers over and over. By default each such free hands the memory
// back to the system and the next allocation faults fresh pages in again,
// which can cost more than the work the buffer serves. Both settings are
// for the whole process and stay; they are made once however often asked.

namespace kovra::core {

// Freed memory is kept for reuse (up to 256 MB of it; the program's row
// caches are of that order anyway) instead of being handed back: the
// compressed protocol sets up and tears down a zlib stream for every packet,
// which on a busy line-entry path cost more than the statements.
void keepFreedHeap();

} // namespace kovra::core
