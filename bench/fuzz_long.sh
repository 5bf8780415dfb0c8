#!/usr/bin/env bash
# Runs every fuzz target for a long while (default 600 s each, one per core at a time) and
# prints each target's runs, coverage and speed. New inputs are kept in build-fuzz/corpus/;
# worth-keeping ones can be copied into tests/fuzz/corpus/ (the normal suite replays them).
#   bench/fuzz_long.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
exec scripts/fuzz.sh "$seconds" "$@"
