// The UCI command loop: one line per turn, from the engine's own queue or
// from standard input, recognised by its prefix and run at once. The same
// loop runs at the top level while the engine is idle and, through
// poll_input, inside a running search.
#pragma once

#include <cstdint>
#include <string_view>

// Lines the engine feeds to itself: "stop" or "ponderhit" right after a
// "position" line become a ponder search and that command.
struct CommandQueue {
  std::int32_t count = 0;   // queued lines, 0..2
  char slots[2][256] = {};  // slot 0 is the next line, slot 1 the one after it
};
extern CommandQueue command_queue;

inline constexpr const char* QUEUED_GO_PONDER = "go ponder";

enum class CommandOutcome { DONE, QUIT };

// Takes one line (the queue first, else standard input) and runs it. Ends
// the process with status 0 on "quit" and at the end of standard input,
// also from inside a search.
void uci_command();

// Runs one line as uci_command does once it has taken it: updates
// protocol_state.prev_line_was_position and dispatches by prefix. The line
// ends at its first zero byte, if any. Returns QUIT for "quit".
CommandOutcome execute_command(std::string_view line);

// A new game: no clock memory, empty transposition and pawn hash tables,
// no root scores.
void clear_game_state();

// Serves the input a running search finds waiting: every queued line, then
// every whole line on standard input, until neither waits or "stop" has
// been seen. Returns at once when nothing waits.
void poll_input();
