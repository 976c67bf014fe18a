// AddressSanitizer's defaults for the libFuzzer binaries (scripts/fuzz); the
// environment's ASAN_OPTIONS still override them.
//
// ASan keeps the call stack of every allocation and free in a table it never
// shrinks. Its fast unwinder follows frame pointers, and the system's Qt is
// built without them: past the first Qt frame it reads whatever the stack
// holds, so nearly every allocation made through QString or QByteArray files
// a stack never seen before: the table grew by about a kilobyte a run (18
// entries; five million after 300,000 runs of posting_formula or
// sql_placeholders, while the program's own live heap stayed at a few MB),
// and a ten-minute run at full speed would pass the 2 GB limit. The
// allocator's frame and its direct caller are always read right, so two
// frames keep the table to the program's call sites (a few hundred entries).
// Deeper true stacks need the slow unwinder, at a third of the speed or
// less; to see whole stacks when replaying a finding:
//
//   ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=30 build-fuzz/tests/fuzz/<name>_fuzz <file>

extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=2";
}
