/*
 * Keeps a game's position, legal moves and history, and tells how the game ended. A Board stores
 * its position as FEN text with two counters, and loads it into the engine's global record under
 * position_lock when moves must be generated or played. set_fen and play both finish in analyse,
 * which refreshes the move list, the check flag and the list of identities that find, game_end and
 * san then read.
 */
#include "referee.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>

#include "position/fen.h"
#include "position/move_text.h"
#include "position/perft.h"
#include "position/position_check.h"

namespace referee {

namespace {

// The engine's position is one global record; every board borrows it.
std::mutex position_lock;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string square_text(Square s) { return {static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))}; }

// Digits only, so a sign is refused, and at most six of them, which keeps std::stoi within the
// range of int.
bool read_counter(const std::string& field, int& value) {
  if (field.empty() || field.size() > 6 ||
      !std::all_of(field.begin(), field.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::stoi(field);
  return true;
}

}  // namespace

const char* game_end_text(GameEnd end) {
  switch (end) {
    case GameEnd::CHECKMATE: return "checkmate";
    case GameEnd::STALEMATE: return "stalemate";
    case GameEnd::FIFTY_MOVES: return "fifty-move rule";
    case GameEnd::THREEFOLD: return "threefold repetition";
    case GameEnd::INSUFFICIENT_MATERIAL: return "insufficient material";
    case GameEnd::NONE: break;
  }
  return "none";
}

Board::Board() { set_fen(START_FEN); }

// The first four fields are required; the counters default to 0 and 1, and a seventh field is
// refused. On failure this board keeps its old state, because its members are written only after
// the position has been accepted.
bool Board::set_fen(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string placement, side, rights, ep, half, full;
  in >> placement >> side >> rights >> ep >> half >> full;
  std::string rest;
  if (ep.empty() || (side != "w" && side != "b") || (in >> rest)) return false;
  int rule50 = 0, fullmove = 1;
  if (!half.empty() && !read_counter(half, rule50)) return false;
  if (!full.empty() && (!read_counter(full, fullmove) || fullmove < 1)) return false;
  {
    std::lock_guard lock(position_lock);
    const std::string four = placement + ' ' + side + ' ' + rights + ' ' + ep;
    set_position_fen(four.c_str());
    if (!position_is_valid()) return false;
    // Read back from the record, so the stored text is in the engine's own form.
    fen4_ = position_to_fen();
    side_ = ::side_to_move;
  }
  rule50_ = rule50;
  fullmove_ = fullmove;
  identities_.clear();
  analyse();
  return true;
}

std::string Board::fen() const { return fen4_ + ' ' + std::to_string(rule50_) + ' ' + std::to_string(fullmove_); }

// Takes position_lock itself. The mutex is not recursive, so set_fen and play must release it
// before calling here, hence their inner blocks.
void Board::analyse() {
  std::lock_guard lock(position_lock);
  set_position_fen(fen4_.c_str());
  // Copied before the moves are listed, because the callback looks up the moving and the captured
  // man in it.
  std::copy(std::begin(g_position.board), std::end(g_position.board), board_);
  moves_.clear();
  bool en_passant = false;
  Square en_passant_to = 0;
  perft_divide(MATERIAL_CLASS_GENERAL, 1, [&](Move m, std::uint64_t) {
    char text[8];
    move_to_text(m, text);
    const Square from = move_from(m), to = move_to(m);
    // Castling and moves that lose rights are not marked; the rights in the identity tell such
    // positions apart.
    const bool irreversible = type_of(board_[from]) == PAWN || board_[to] != EMPTY || (m & MOVE_EN_PASSANT) != 0;
    moves_.push_back({text, m, false, irreversible});
    // The generator has no bishop promotion; it is legal exactly where the
    // queen promotion on the same squares is.
    if ((m & MOVE_PROMOTION_MASK) == MOVE_PROMOTE_QUEEN) {
      // "e7e8q" also yields "e7e8b", which keeps the queen's move word and carries a flag that
      // tells play to swap the piece.
      std::string bishop = text;
      bishop.back() = 'b';
      moves_.push_back({bishop, m, true, true});
    }
    if (m & MOVE_EN_PASSANT) en_passant = true, en_passant_to = to;
  });
  // perft_divide leaves the root record's attack sets in place.
  const PlyRecord& root = search_stack[PERFT_ROOT_PLY];
  const Bitboard enemy = side_ == WHITE ? root.attacked_by_black : root.attacked_by_white;
  in_check_ = (enemy & g_position.pieces[make_piece(KING, side_)]) != 0;

  // Placement, side and rights, with the en-passant square only when the
  // capture can really be played: a pawn that merely stands beside the
  // pushed one does not make the position a new one.
  std::string identity = fen4_.substr(0, fen4_.rfind(' '));
  // The FEN's own last field was cut off above, so a square named there with no legal capture
  // becomes "-".
  identity += en_passant ? ' ' + square_text(en_passant_to) : std::string(" -");
  // The current position is therefore the last entry and the list is never empty here, which
  // repetitions needs for back().
  identities_.push_back(std::move(identity));
}

const LegalMove* Board::find(std::string_view text) const {
  for (const LegalMove& m : moves_)
    if (m.text == text) return &m;
  return nullptr;
}

// An illegal move returns false and leaves the board as it was.
bool Board::play(std::string_view text) {
  const LegalMove* move = find(text);
  if (!move) return false;
  // A copy, because analyse clears the list that move points into.
  const LegalMove chosen = *move;
  {
    std::lock_guard lock(position_lock);
    // The global record may hold another board's position, so this one is loaded again.
    set_position_fen(fen4_.c_str());
    keep_node_hook_inert();
    UndoRecord undo;
    if (side_ == WHITE)
      make_move<MATERIAL_CLASS_GENERAL, WHITE>(chosen.word, undo);
    else
      make_move<MATERIAL_CLASS_GENERAL, BLACK>(chosen.word, undo);
    // make_move has placed a queen. The bishop replaces it on the board, and the rest of the
    // record is then rebuilt from there.
    if (chosen.bishop_promotion) {
      g_position.board[move_to(chosen.word)] = make_piece(BISHOP, side_);
      init_position_from_board(g_position);
    }
    ::side_to_move = opposite(side_);
    fen4_ = position_to_fen();
  }
  // The number rises after Black's move, so this must come before side_ changes.
  if (side_ == BLACK) ++fullmove_;
  side_ = opposite(side_);
  rule50_ = chosen.irreversible ? 0 : rule50_ + 1;
  // No earlier position can come back after such a move; analyse then enters the new one as the
  // first.
  if (chosen.irreversible) identities_.clear();
  analyse();
  return true;
}

// Counts the current position too, so a first occurrence gives 1.
int Board::repetitions() const {
  return static_cast<int>(std::count(identities_.begin(), identities_.end(), identities_.back()));
}

// True for bare kings or a single knight or bishop in all. Two minor pieces count as enough,
// whoever owns them.
bool Board::insufficient_material() const {
  int minors = 0, others = 0;
  for (PieceCode c : board_) {
    if (c == EMPTY || type_of(c) == KING) continue;
    if (type_of(c) == KNIGHT || type_of(c) == BISHOP)
      ++minors;
    else
      ++others;
  }
  return others == 0 && minors <= 1;
}

GameEnd Board::game_end() const {
  // Mate and stalemate first: a mate on the hundredth half-move still wins.
  if (moves_.empty()) return in_check_ ? GameEnd::CHECKMATE : GameEnd::STALEMATE;
  if (insufficient_material()) return GameEnd::INSUFFICIENT_MATERIAL;
  // Half-moves are counted, so fifty moves by each side make 100.
  if (rule50_ >= 100) return GameEnd::FIFTY_MOVES;
  if (repetitions() >= 3) return GameEnd::THREEFOLD;
  return GameEnd::NONE;
}

std::string Board::san(std::string_view text) const {
  const LegalMove* move = find(text);
  if (!move) return "";
  const Square from = move_from(move->word), to = move_to(move->word);
  const PieceType type = type_of(board_[from]);
  std::string s;
  if (move->word & MOVE_CASTLING) {
    // File 6 is the g-file, where the king lands when castling short.
    s = file_of(to) == 6 ? "O-O" : "O-O-O";
  } else {
    const bool capture = board_[to] != EMPTY || (move->word & MOVE_EN_PASSANT);
    if (type == PAWN) {
      if (capture) s += static_cast<char>('a' + file_of(from));
    } else {
      // Indexed by type less one, so the letters must stand in the order of the PieceType values.
      s += " NBRQK"[type - 1];
      // Name the from-file, else the from-rank, else both, when another man
      // of the kind can go to the same square.
      bool rival = false, same_file = false, same_rank = false;
      // Knights on b1 and f3 that can both reach d2 give "Nbd2"; rooks on a1 and a5 bound for a3
      // share a file and give "R1a3". The list holds legal moves, so a pinned man that cannot go
      // there is no rival.
      for (const LegalMove& other : moves_) {
        const Square of = move_from(other.word);
        if (of == from || move_to(other.word) != to || type_of(board_[of]) != type) continue;
        rival = true;
        same_file |= file_of(of) == file_of(from);
        same_rank |= rank_of(of) == rank_of(from);
      }
      if (rival && (!same_file || same_rank)) s += static_cast<char>('a' + file_of(from));
      if (rival && same_file) s += static_cast<char>('1' + rank_of(from));
    }
    if (capture) s += 'x';
    s += square_text(to);
    // A fifth character is the promotion letter: "e7e8q" ends in "=Q".
    if (text.size() == 5) {
      s += '=';
      s += static_cast<char>(std::toupper(static_cast<unsigned char>(text[4])));
    }
  }
  // The move is played on a copy to learn whether it gives check; check without a legal reply is
  // mate.
  Board after = *this;
  after.play(text);
  if (after.in_check_) s += after.moves_.empty() ? '#' : '+';
  return s;
}

// Stops at the first illegal move, leaving the board after the moves already played.
bool play_line(Board& board, std::string_view fen, const std::vector<std::string>& moves) {
  if (!board.set_fen(fen)) return false;
  for (const std::string& m : moves)
    if (!board.play(m)) return false;
  return true;
}

}  // namespace referee
