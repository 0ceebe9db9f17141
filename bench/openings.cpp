// Match openings from recorded games:
//   openings [--min-ply A] [--max-ply B] GAMES_FILE OUT_FILE
// Reads "FEN ; moves" lines (the test data's game records), plays each game
// on the referee's board to a position 8 to 12 plies from the start of the
// game (the count cycling from game to game) and writes that position's
// FEN to OUT_FILE, each once. Games that start later than the chosen ply,
// or end before it, give nothing. The count of openings is the last line of
// standard output; exit status 2 for a file that cannot be read or written
// or a move that is not legal.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "referee.h"

int main(int argc, char** argv) {
  int min_ply = 8, max_ply = 12;
  const char* path = nullptr;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--min-ply" || a == "--max-ply") && i + 1 < argc)
      (a == "--min-ply" ? min_ply : max_ply) = std::atoi(argv[++i]);
    else if (!path)
      path = argv[i];
    else
      out_path = argv[i];
  }
  if (!out_path || min_ply < 0 || max_ply < min_ply) {
    std::fprintf(stderr, "usage: openings [--min-ply A] [--max-ply B] GAMES_FILE OUT_FILE\n");
    return 2;
  }
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "openings: cannot read %s\n", path);
    return 2;
  }
  std::ofstream out(out_path);
  std::set<std::string> seen;
  int game = 0, number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const auto sep = line.find(';');
    if (line.empty() || line[0] == '#' || sep == std::string::npos) continue;
    referee::Board board;
    if (!board.set_fen(line.substr(0, sep))) {
      std::fprintf(stderr, "openings: %s:%d: not a position\n", path, number);
      return 2;
    }
    const int target = min_ply + game++ % (max_ply - min_ply + 1);
    int ply = 2 * (board.fullmove_number() - 1) + (board.side_to_move() == BLACK);
    std::istringstream moves(line.substr(sep + 1));
    for (std::string m; ply < target && moves >> m; ++ply)
      if (!board.play(m)) {
        std::fprintf(stderr, "openings: %s:%d: illegal move %s\n", path, number, m.c_str());
        return 2;
      }
    if (ply != target || board.game_end() != referee::GameEnd::NONE) continue;
    if (seen.insert(board.fen()).second) out << board.fen() << "\n";
  }
  if (!out.flush()) {
    std::fprintf(stderr, "openings: cannot write %s\n", out_path);
    return 2;
  }
  std::printf("%zu\n", seen.size());
  return 0;
}
