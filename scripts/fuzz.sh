#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for SECONDS (default 30), starting from its seed corpus in tests/fuzz/corpus.
# New inputs go to build-fuzz/corpus/TARGET, findings to build-fuzz/findings/. Fails on a finding.
# Installs clang and its fuzzer runtime like scripts/dev.sh installs everything else; without
# them it fails. VANDREL_SKIP_FUZZ=1 skips the fuzzing on purpose, and says so.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

if [ "${VANDREL_SKIP_FUZZ:-}" = 1 ]; then
  echo "fuzz: SKIPPED, as VANDREL_SKIP_FUZZ=1 asks: no fuzz target ran" >&2
  exit 0
fi
scripts/dev.sh setup-sanitize
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (package clang); set VANDREL_SKIP_FUZZ=1 to skip the fuzzing" >&2
  exit 1
fi
if ! clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a | grep -q /; then
  echo "fuzz: libFuzzer runtime not found (package libclang-rt-14-dev); set VANDREL_SKIP_FUZZ=1 to skip the fuzzing" >&2
  exit 1
fi
if ! command -v llvm-symbolizer >/dev/null; then
  echo "fuzz: llvm-symbolizer not found (package llvm): the leak suppressions need named stack frames; set VANDREL_SKIP_FUZZ=1 to skip the fuzzing" >&2
  exit 1
fi

cmake -S . -B build-fuzz -DVANDREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

mkdir -p build-fuzz/findings
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"

run_target() {
  local target="$1" asan="detect_leaks=1"
  # Targets that parse JSON through Qt need full stacks for the suppression of Qt's own leak.
  case "$target" in
    fuzz_probe_records|fuzz_update_catalogue) asan="detect_leaks=1:fast_unwind_on_malloc=0" ;;
  esac
  mkdir -p "build-fuzz/corpus/$target"
  # The first folder receives new inputs; the seeds stay as they are.
  ASAN_OPTIONS="$asan" "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="build-fuzz/findings/$target-" \
    "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1
}

# One target per core at a time.
jobs_max="$(nproc)"
declare -A pid_of
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "== $target: ${seconds} s"
  run_target "$target" &
  pid_of[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  if ! wait "${pid_of[$target]}"; then
    echo "fuzz: $target found a problem:" >&2
    tail -40 "build-fuzz/$target.log" >&2
    status=1
  fi
  # Runs, coverage (edges, features), corpus size, and executions per second.
  echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "build-fuzz/$target.log" | tail -1 | sed -E 's/[[:space:]]+/ /g')"
done
exit $status
