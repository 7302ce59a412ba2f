#!/usr/bin/env bash
# The test command: installs what the build needs, builds everything and runs
# every test through CTest.
#   bash scripts/test.sh          the normal build (build/)
#   bash scripts/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   bash scripts/test.sh tsan     ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

variant="${1:-normal}"
case "$variant" in
  normal) dir=build;      flags=() ;;
  asan)   dir=build-asan; flags=(-DVORLITH_ASAN=ON -DVORLITH_BENCH=OFF) ;;
  tsan)   dir=build-tsan; flags=(-DVORLITH_TSAN=ON -DVORLITH_BENCH=OFF) ;;
  *) echo "unknown build variant: $variant (normal, asan or tsan)" >&2; exit 2 ;;
esac

bash scripts/setup.sh
cmake -S . -B "$dir" -DVORLITH_WERROR=ON "${flags[@]}"
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
