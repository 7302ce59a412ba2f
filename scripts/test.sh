#!/usr/bin/env bash
# The test command: installs what the build needs, builds everything and runs
# every test through CTest.
#   bash scripts/test.sh          the normal build (build/)
#   bash scripts/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   bash scripts/test.sh tsan     ThreadSanitizer (build-tsan/)
#   bash scripts/test.sh windows  Vorlith.aex and its tests, cross-built (build-win/), run under Wine
set -euo pipefail
cd "$(dirname "$0")/.."

variant="${1:-normal}"
case "$variant" in
  normal) dir=build;      flags=() ;;
  # The sanitizer builds are unoptimised: at -O2, GCC 12's UndefinedBehaviorSanitizer
  # reports null reference bindings that are not there.
  asan)   dir=build-asan; flags=(-DVORLITH_ASAN=ON -DVORLITH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  tsan)   dir=build-tsan; flags=(-DVORLITH_TSAN=ON -DVORLITH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  windows) exec bash scripts/test-windows.sh ;;
  *) echo "unknown build variant: $variant (normal, asan, tsan or windows)" >&2; exit 2 ;;
esac

bash scripts/setup.sh
cmake -S . -B "$dir" -DVORLITH_WERROR=ON "${flags[@]}"
cmake --build "$dir" -j "$(nproc)"

ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
