// A small line-driven program for the pipe driver's own tests. It reads its
// standard input through the engine's own reader, so the same tests also
// run that reader on a real pipe the way the engine will.
//
//   echo TEXT   replies TEXT
//   sleep MS    sleeps, then replies "slept"
//   spin MS     stays busy for MS ms, polling its input the way a search
//               does; every line that arrives meanwhile is answered
//               "during: LINE"; then replies "spun"
//   hang        never replies
//   exit N      exits with status N
//   other       replies "got LENGTH"
// At the end of input it replies "end" and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine_records.h"
#include "core/platform.h"

namespace {

void reply(const std::string& text) {
  const std::string line = text + "\n";
  platform_write_stdout(line.data(), line.size());
}

bool starts(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

}  // namespace

int main() {
  LineReader& input = stdin_lines();
  char line[INPUT_LINE_SIZE];
  for (;;) {
    const long length = input.read_line(line, sizeof line);
    if (length < 0) {
      reply("end");
      return 0;
    }
    if (starts(line, "echo ")) {
      reply(line + 5);
    } else if (starts(line, "sleep ")) {
      platform_sleep_ms(static_cast<std::uint32_t>(std::atoi(line + 6)));
      reply("slept");
    } else if (starts(line, "spin ")) {
      const std::uint32_t start = platform_tick_ms(), span = static_cast<std::uint32_t>(std::atoi(line + 5));
      while (platform_tick_ms() - start < span) {
        if (input.line_ready() && !input.ended()) {
          char during[INPUT_LINE_SIZE];
          if (input.read_line(during, sizeof during) >= 0) reply(std::string("during: ") + during);
        }
      }
      reply("spun");
    } else if (std::strcmp(line, "hang") == 0) {
      for (;;) platform_sleep_ms(1000);
    } else if (starts(line, "exit ")) {
      return std::atoi(line + 5);
    } else {
      reply("got " + std::to_string(length));
    }
  }
}
