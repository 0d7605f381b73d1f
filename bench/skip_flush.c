/* The program as it was before its new files were flushed to the disk
   before their move: the flush, which the writers reach through the C
   runtime's import of _commit, succeeds at once without touching the disk.
   Linked only into the benchmark's copy of the program, so that bench/run
   shows what the flush costs. */
static int __cdecl SkipFlush(int descriptor)
{
    (void)descriptor;
    return 0;
}

int(__cdecl *_imp___commit)(int) = SkipFlush;
