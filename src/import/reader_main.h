#pragma once
// The reader child's program (zolt-reader [--spare]): it reads its request on standard input
// (a line "colours", or "no-colours" when the viewer paints every face one colour, then the
// model's path), enters its sandbox, reads the model and writes its mesh stream to standard
// output, then ends at once. A spare, started ahead of its request, prepares its memory while
// it waits. It ends with READER_EXIT_NO_MEMORY when memory runs
// out, READER_EXIT_FILE_CHANGED when the model shrinks under a read of its mapped bytes.

int reader_main(int argc, char** argv);
