#!/usr/bin/env bash
# The end-to-end plans: refereed games against Debian's engines, one game
# through the polyglot adapter, and a fuzz run under the sanitizers.
#
#   scripts/e2e_games.sh [--engine PATH] [--engine-option NAME=VALUE]...
#       [--fuzz-engine PATH] [--run-command PATH] [--jobs N] [--out DIR]
#       [--only blitz,long,movetime,polyglot,fuzz] [--scale F] [--quick]
#       [--fuzz-seconds S]
#
# Plans (game counts are multiplied by --scale, rounded up to even):
#   blitz     10 s + 0.1 s: 100 games each against glaurung, toga2 and
#             ethereal-chess, 40 of each hundred with Ponder on (on both
#             sides, but ethereal-chess: it drops a "ponderhit" or "stop"
#             that comes right after its "go ponder", and would hang)
#   long      60 s + 0.6 s: 18 against glaurung, 16 against toga2, 16
#             against ethereal-chess, 6 of each with Ponder on
#   movetime  "go movetime 200" for both sides: 100 against glaurung
#             (Threads 1) and 100 against toga2
#   polyglot  one game at 10 s + 0.1 s with the engine's run command behind
#             polyglot, against glaurung
#   fuzz      fuzz_uci for 30 minutes against the sanitizer build, with
#             replies bounded at 3 s ("isready") and 4 s ("stop": the sanitizer
#             build polls its input once a node block, which at the "Low"
#             engine priority on a busy machine can take over a second),
#             searches kept busy and positions that are not valid
# --quick shrinks the clocks (2+0.05, 4+0.1, movetime 50) and the fuzz run
# (60 s) to try the plans out. Every opponent plays with one thread, a
# 32 MB table and no book of its own. Each plan writes its output and PGN
# to DIR (e2e-results/ by default); a summary of all of them is printed at
# the end, last the count of faults (illegal moves, crashes, hangs, time
# losses, fuzz failures) of the engine under test. Exit status 0 when that
# count is 0.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine="$root/build/vantor"
fuzz_engine="$root/build-sanitize/vantor"
run_command=""
jobs=$(( $(nproc 2>/dev/null || echo 2) / 2 ))
out="e2e-results"
only="blitz,long,movetime,polyglot,fuzz"
scale=1
quick=0
fuzz_seconds=1800
engine_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --engine) engine="$2"; shift 2 ;;
    --engine-option) engine_options+=("option.$2"); shift 2 ;;
    --fuzz-engine) fuzz_engine="$2"; shift 2 ;;
    --run-command) run_command="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --fuzz-seconds) fuzz_seconds="$2"; shift 2 ;;
    *) echo "e2e_games.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
if [ -z "$run_command" ]; then
  if [ -x "$root/scripts/run_engine.sh" ]; then run_command="$root/scripts/run_engine.sh"; else run_command="$engine"; fi
fi
bench="$root/build/bench"
for tool in match fuzz_uci; do
  [ -x "$bench/$tool" ] || { echo "e2e_games.sh: $bench/$tool is missing; build the tree first" >&2; exit 2; }
done
mkdir -p "$out"
openings="$root/bench/data/openings.txt"

blitz_tc="10+0.1"; long_tc="60+0.6"; movetime=200
if [ "$quick" = 1 ]; then
  blitz_tc="2+0.05"; long_tc="4+0.1"; movetime=50
  [ "$fuzz_seconds" = 1800 ] && fuzz_seconds=60
fi

games_for() {  # scaled count, rounded up to even, at least 2
  awk -v n="$1" -v s="$scale" 'BEGIN { g = int(n * s + 0.999); if (g < 2) g = 2; if (g % 2) g++; print g }'
}

opponent_words() {
  case "$1" in
    glaurung) echo "name=glaurung cmd=/usr/games/glaurung option.Threads=1 option.Hash=32 option.OwnBook=false" ;;
    toga2) echo "name=toga2 cmd=/usr/games/toga2 option.Hash=32 option.OwnBook=false" ;;
    ethereal) echo "name=ethereal cmd=/usr/games/ethereal-chess option.Threads=1 option.Hash=32" ;;
  esac
}

faults=0
runs=()
# play NAME OPPONENT GAMES PONDER(0/1) TIME-WORDS...
play() {
  local name="$1" opponent="$2" games="$3" ponder="$4"
  shift 4
  local concurrency="$jobs" ponder_word=""
  if [ "$ponder" = 1 ]; then
    # Both sides think at once while one ponders: two cores a game.
    concurrency=$(( jobs / 2 > 0 ? jobs / 2 : 1 ))
    ponder_word="ponder"
  fi
  echo "== $name: $games games against $opponent ($*, ponder $ponder, $concurrency at a time)"
  # shellcheck disable=SC2046
  "$bench/match" --games "$games" --concurrency "$concurrency" "$@" --openings "$openings" \
    --pgn "$out/$name.pgn" --event "$name" --max-plies 600 \
    --engine name=vantor "cmd=$engine" "${engine_options[@]}" $ponder_word \
    --engine $(opponent_words "$opponent") $([ "$opponent" = ethereal ] || echo $ponder_word) \
    >"$out/$name.txt" 2>"$out/$name.err"
  local rc=$?
  sed -n '/^[0-9]* games, /,$p' "$out/$name.txt"
  local line
  line=$(grep '^vantor: ' "$out/$name.txt" | head -1)
  if [ -z "$line" ]; then
    echo "   (no summary: exit status $rc, see $out/$name.err)"
    faults=$((faults + 1))
  else
    local n
    n=$(echo "$line" | sed -E 's/.*illegal ([0-9]+), crash ([0-9]+), hang ([0-9]+), time loss ([0-9]+).*/\1 \2 \3 \4/' |
      awk '{ print $1 + $2 + $3 + $4 }')
    faults=$((faults + n))
  fi
  runs+=("$name: $(tail -1 "$out/$name.txt")")
}

want() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

if want blitz; then
  for opponent in glaurung toga2 ethereal; do
    play "blitz-$opponent" "$opponent" "$(games_for 60)" 0 --tc "$blitz_tc"
    play "blitz-$opponent-ponder" "$opponent" "$(games_for 40)" 1 --tc "$blitz_tc"
  done
fi
if want long; then
  play long-glaurung glaurung "$(games_for 12)" 0 --tc "$long_tc"
  play long-glaurung-ponder glaurung "$(games_for 6)" 1 --tc "$long_tc"
  for opponent in toga2 ethereal; do
    play "long-$opponent" "$opponent" "$(games_for 10)" 0 --tc "$long_tc"
    play "long-$opponent-ponder" "$opponent" "$(games_for 6)" 1 --tc "$long_tc"
  done
fi
if want movetime; then
  for opponent in glaurung toga2; do
    play "movetime-$opponent" "$opponent" "$(games_for 100)" 0 --movetime "$movetime"
  done
fi
if want polyglot; then
  name=polyglot-glaurung
  echo "== $name: one game through polyglot ($run_command) against glaurung"
  # shellcheck disable=SC2046
  "$bench/match" --games 1 --tc "$blitz_tc" --openings "$openings" --pgn "$out/$name.pgn" --event "$name" \
    --max-plies 600 --engine name=vantor protocol=polyglot adapter=/usr/games/polyglot "cmd=$run_command" \
    "${engine_options[@]}" --engine $(opponent_words glaurung) >"$out/$name.txt" 2>"$out/$name.err"
  cat "$out/$name.txt"
  line=$(grep '^vantor: ' "$out/$name.txt" | head -1)
  if [ -z "$line" ]; then faults=$((faults + 1)); else
    n=$(echo "$line" | sed -E 's/.*illegal ([0-9]+), crash ([0-9]+), hang ([0-9]+), time loss ([0-9]+).*/\1 \2 \3 \4/' |
      awk '{ print $1 + $2 + $3 + $4 }')
    faults=$((faults + n))
  fi
  runs+=("$name: $(head -1 "$out/$name.txt")")
fi
if want fuzz; then
  echo "== fuzz: $fuzz_seconds s against $fuzz_engine"
  if [ ! -x "$fuzz_engine" ]; then
    echo "   $fuzz_engine is missing (build-sanitize: cmake -DVANTOR_SANITIZE=ON)"
    faults=$((faults + 1))
    runs+=("fuzz: missing engine")
  else
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$bench/fuzz_uci" --engine "$fuzz_engine" --seconds "$fuzz_seconds" --busy --invalid \
      --openings "$openings" --isready-ms 3000 --stop-ms 4000 >"$out/fuzz.txt" 2>"$out/fuzz.err"
    tail -3 "$out/fuzz.txt"
    failed=$(tail -1 "$out/fuzz.txt")
    [ "$failed" = 0 ] || faults=$((faults + 1))
    runs+=("fuzz: $(tail -3 "$out/fuzz.txt" | head -1)")
  fi
fi

echo
echo "== summary (results in $out/)"
for r in "${runs[@]}"; do echo "$r"; done
echo "$faults"
[ "$faults" = 0 ]
