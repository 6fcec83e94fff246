#!/usr/bin/env bash
# Builds a fuzz target with clang and runs it on its seed corpus.
#   scripts/fuzz.sh [SECONDS] [network|dbase|program|update|shapefile|census]   (default 600 seconds, the network file reader)
# New inputs go to build/fuzz/corpus[-dbase|-program|-update|-shapefile|-census]; crashes and hangs are written to build/fuzz/findings.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-600}"
target="${2:-network}"
case "$target" in
  network) program=zan_fuzz_network_file; seeds=fuzz/corpus; corpus=build/fuzz/corpus ;;
  dbase) program=zan_fuzz_dbase; seeds=fuzz/corpus-dbase; corpus=build/fuzz/corpus-dbase ;;
  program) program=zan_fuzz_program; seeds=fuzz/corpus-program; corpus=build/fuzz/corpus-program ;;
  update|shapefile|census) program=zan_fuzz_$target; seeds=fuzz/corpus-$target; corpus=build/fuzz/corpus-$target ;;
  *) echo "scripts/fuzz.sh: unknown target '$target' (network, dbase, program, update, shapefile or census)" >&2; exit 2 ;;
esac
scripts/setup.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2 --target "$program"
mkdir -p "$corpus" build/fuzz/findings
"build/fuzz/fuzz/$program" "$corpus" "$seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix=build/fuzz/findings/ -print_final_stats=1
