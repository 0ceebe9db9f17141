// The one way out for protocol lines: every line the engine writes to its
// controller goes through send_line.
#pragma once

#include <cstddef>

// Longest protocol line, line feed included, plus the terminating zero.
inline constexpr int OUTPUT_LINE_SIZE = 1024;

// Formats one line (the format carries its own "\n") into a buffer of
// OUTPUT_LINE_SIZE bytes and hands it to the output sink in one piece, so
// the controller sees it at once and whole. A longer line is cut to
// OUTPUT_LINE_SIZE - 2 characters and still ends in "\n".
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where formatted lines go: standard output, unbuffered, unless a test has
// put its own sink in place.
using OutputSink = void (*)(const char* text, std::size_t length);
// Installs the sink and returns the one it replaces.
OutputSink set_output_sink(OutputSink sink);
