#include "core/protocol_output.h"

#include <cstdarg>
#include <cstdio>

#include "core/platform.h"

namespace {
OutputSink output_sink = platform_write_stdout;
}  // namespace

void send_line(const char* format, ...) {
  char line[OUTPUT_LINE_SIZE];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  std::size_t size = static_cast<std::size_t>(length);
  if (size >= sizeof line) {
    // Cut: the text up to the end of the buffer, its last place given to
    // the line feed, so the controller still reads one whole line.
    size = sizeof line - 1;
    line[size - 1] = '\n';
  }
  output_sink(line, size);
}

OutputSink set_output_sink(OutputSink sink) {
  const OutputSink previous = output_sink;
  output_sink = sink;
  return previous;
}
