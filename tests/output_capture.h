// Collects what send_line writes while an OutputCapture lives, one entry
// per line handed to the sink.
#pragma once

#include <string>
#include <vector>

#include "core/protocol_output.h"

namespace test {

class OutputCapture {
 public:
  OutputCapture() : previous_(set_output_sink(&OutputCapture::collect)) { written().clear(); }
  ~OutputCapture() { set_output_sink(previous_); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Every write, in order; each one a line with its "\n".
  const std::vector<std::string>& writes() const { return written(); }
  // All text written, joined.
  std::string text() const {
    std::string all;
    for (const auto& w : written()) all += w;
    return all;
  }
  void clear() { written().clear(); }

 private:
  static std::vector<std::string>& written() {
    static std::vector<std::string> store;
    return store;
  }
  static void collect(const char* text, std::size_t length) { written().emplace_back(text, length); }

  OutputSink previous_;
};

}  // namespace test
