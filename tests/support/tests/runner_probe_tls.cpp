// Thread-local storage of a loaded library: too large for the C library's
// spare static block, so every thread gets a block from the heap.
extern "C" __attribute__((visibility("default"))) char* ProbeTouchBlock()
{
    static thread_local char block[40];
    block[0] = 1;
    return block;
}
