#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz) and runs every one of them
# for SECONDS (default 60), as many at a time as the machine has cores, each
# with its seeds and dictionary. Prints, for every target, how many inputs it
# ran, how many a second, and whether it crashed; exits non-zero when one did.
#
#   scripts/fuzz.sh [SECONDS]
#
# Environment:
#   NELVO_FUZZ_BUILD    the build folder (default build-fuzz)
#   NELVO_FUZZ_JOBS     targets at a time (default: nproc)
#   NELVO_FUZZ_TARGETS  the targets to run, by name (default: every *_fuzz)
#   NELVO_FUZZ_OUT      the folder for logs, crash inputs and corpora
#                       (default: a new one under BUILD/fuzz-runs)
#   NELVO_FUZZ_FORK     N (1 or more): each target runs in libFuzzer's fork
#                       mode with N worker processes at a time, going on after
#                       a crash and collecting every crash it finds; the
#                       figures are then those of all its workers together
#   NELVO_FUZZ_RUNS     stop each target after this many inputs (SECONDS stays
#                       the upper bound)
#   NELVO_FUZZ_PREBUILT 1: the targets in the build folder are run as they are,
#                       not configured and built again (so that a long run
#                       goes on with one build while the sources change)
#   NELVO_FUZZ_KEEP_CORPUS  1: the corpora stay in the output folder
#   NELVO_FUZZ_SEEDS    0: each target starts from an empty corpus, without its
#                       seeds (the dictionary stays), as its rate is measured
#
# Each target takes inputs up to the length its files need (max_len below):
# longer ones only repeat what shorter ones do, at a higher cost.
#
# The seeds of a target are tests/fuzz/corpus/NAME (NAME without _fuzz) and
# the data files listed below; they are copied into a fresh corpus in the
# run's folder, so the repository never changes. tests/fuzz/NAME.dict is
# the dictionary. The throw-away installs go to a folder on /dev/shm (or
# /tmp) that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${NELVO_FUZZ_BUILD:-build-fuzz}
jobs=${NELVO_FUZZ_JOBS:-$(nproc)}
fork=${NELVO_FUZZ_FORK:-0}

if [ "${NELVO_FUZZ_PREBUILT:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DNELVO_FUZZ=ON -DNELVO_TESTS=OFF -DNELVO_BENCH=OFF -DNELVO_WERROR=ON \
    >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi

out=${NELVO_FUZZ_OUT:-$build/fuzz-runs/$(date +%Y%m%d-%H%M%S)-$$}
mkdir -p "$out/logs" "$out/crashes" "$out/corpus"
out=$(cd "$out" && pwd)
shm=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && shm=/dev/shm
scratch=$(mktemp -d "$shm/nelvo-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Data files of the install that are inputs of a target as they are.
data_seeds() {
  case $1 in
    font) echo data/DATA/FONTS/*.FNT ;;
    icon | iconedit) echo data/DATA/IMAGES/*.BIF ;;
    tips) echo data/DATA/DAILYTIP.DAT ;;
    script) echo scripts/tour.scr ;;
  esac
}

# The longest input of a target, in bytes.
max_len() {
  case $1 in
    icon) echo 2100 ;;      # a whole picture is 2,057 bytes
    links) echo 1600 ;;     # the defaults' file is 1,514 bytes
    batch | draw | settings) echo 1024 ;;  # a RUN.BAT, a macro string, a settings file
    *) echo 4096 ;;
  esac
}

# Data files that are inputs after a first byte of 0 (the targets read their
# choices from it: see the targets' opening comments).
prefixed_seeds() {
  case $1 in
    settings) echo data/DATA/THEMES/*.THM data/DATA/CONFIG/FILETYPE.CFG ;;
    text_loader) echo data/DOCS/*.TXT ;;
  esac
}

targets=()
for exe in "$build"/tests/fuzz/*_fuzz; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  if [ -n "${NELVO_FUZZ_TARGETS:-}" ] && [[ " $NELVO_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $build/tests/fuzz" >&2; exit 1; }

run_one() {
  local name=$1 short=${1%_fuzz}
  local corpus=$out/corpus/$short
  mkdir -p "$corpus" "$scratch/$short"
  if [ "${NELVO_FUZZ_SEEDS:-1}" != 0 ]; then
    [ -d "tests/fuzz/corpus/$short" ] && cp tests/fuzz/corpus/"$short"/* "$corpus"/
    for seed in $(data_seeds "$short"); do cp "$seed" "$corpus/"; done
    for seed in $(prefixed_seeds "$short"); do
      { printf '\0'; cat "$seed"; } >"$corpus/data-$(basename "$seed")"
    done
  fi
  local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=25 -max_len="$(max_len "$short")"
    -artifact_prefix="$out/crashes/$short-")
  [ -n "${NELVO_FUZZ_RUNS:-}" ] && args+=(-runs="$NELVO_FUZZ_RUNS")
  [ -f "tests/fuzz/$short.dict" ] && args+=(-dict="tests/fuzz/$short.dict")
  [ "$fork" -gt 0 ] && args+=(-fork="$fork" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  local rc=0
  NELVO_FUZZ_TMP=$scratch/$short "$build/tests/fuzz/$name" "${args[@]}" "$corpus" \
    >"$out/logs/$short.log" 2>&1 || rc=$?
  echo "$rc" >"$out/logs/$short.rc"
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time; output in $out"
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait || true

# One line a target: inputs run, the rate, and the outcome.
failed=0
printf '%-18s %14s %10s  %s\n' target executions exec/s result
for name in "${targets[@]}"; do
  short=${name%_fuzz}
  log=$out/logs/$short.log
  rc=$(cat "$out/logs/$short.rc" 2>/dev/null || echo 1)
  if [ "$fork" -gt 0 ]; then
    # Fork mode reports "#N: cov: ... exec/s N oom/timeout/crash: A/B/C
    # time: Ts ..."; its exec/s is the last job's, so the rate here is all
    # the workers' inputs over the time they took.
    last=$(grep -E '^#[0-9]+: ' "$log" | tail -n 1 || true)
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    took=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$last")
    rate=
    [ -n "$runs" ] && [ -n "$took" ] && [ "$took" -gt 0 ] && rate=$((runs / took))
  else
    runs=$(sed -nE 's/^stat::number_of_executed_units: +([0-9]+)/\1/p' "$log" | tail -n 1)
    rate=$(sed -nE 's/^stat::average_exec_per_sec: +([0-9]+)/\1/p' "$log" | tail -n 1)
  fi
  crashes=$(find "$out/crashes" -maxdepth 1 -name "$short-*" | wc -l)
  if [ "$rc" = 0 ] && [ "$crashes" = 0 ]; then
    result=ok
  else
    failed=1
    result="FAILED (exit $rc, $crashes crash inputs; see $log)"
  fi
  printf '%-18s %14s %10s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "$result"
done
[ "${NELVO_FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$out/corpus"
if [ "$failed" != 0 ]; then
  echo "fuzzing: crashes; the inputs are in $out/crashes"
  exit 1
fi
echo "fuzzing: no crash"
