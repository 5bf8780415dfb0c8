#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for SECONDS (default 30), starting from its seed corpus in tests/fuzz/corpus.
# New inputs go to build-fuzz/corpus/TARGET, findings to build-fuzz/findings/. Fails on a finding.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzzing skipped" >&2
  exit 0
fi
if ! clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a | grep -q /; then
  echo "fuzz: libFuzzer runtime not found, fuzzing skipped" >&2
  exit 0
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
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "== $target: ${seconds} s"
  # The first folder receives new inputs; the seeds stay as they are.
  # Targets that parse JSON through Qt need full stacks for the suppression of Qt's own leak.
  case "$target" in
    fuzz_probe_records|fuzz_update_catalogue) export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0" ;;
    *) export ASAN_OPTIONS="detect_leaks=1" ;;
  esac
  if ! "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="build-fuzz/findings/$target-" \
      "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" 2>"build-fuzz/$target.log"; then
    echo "fuzz: $target found a problem:" >&2
    tail -40 "build-fuzz/$target.log" >&2
    status=1
  fi
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)" \
    "build-fuzz/$target.log" | sed 's/^/   /' || true
done
exit $status
