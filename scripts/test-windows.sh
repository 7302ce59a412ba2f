#!/usr/bin/env bash
# The Windows test command (bash scripts/test.sh windows): builds the Windows
# dependencies when their cache is missing or stale, cross-builds Vorlith.aex
# and its tests into build-win/, and runs the tests under Wine in a virtual
# X server of its own, with a private Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

bash scripts/setup.sh windows
cache="${VORLITH_WIN_CACHE:-/var/cache/vorlith-win}"
bash scripts/windows-deps.sh "$cache"

# The interface assets are scrambled at build time by a tool that runs on
# this machine: the native build's.
cmake -S . -B build -DVORLITH_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target vorlith_scramble_assets

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVORLITH_WIN_DEPS="$cache/prefix" -DVORLITH_SCRAMBLE_ASSETS_TOOL="$PWD/build/vorlith_scramble_assets" \
  -DVORLITH_WERROR=ON -DVORLITH_BENCH=OFF
cmake --build build-win -j "$jobs"

# Wine, its own prefix, and a virtual X server stopped by its own process id.
export WINEPREFIX="$PWD/build-win/wineprefix"
# Silent but for the heap's checks: freed blocks are filled and a bad free
# is reported, so memory used after it was freed shows on every run.
export WINEDEBUG=-all,warn+heap
export WINEDLLOVERRIDES="mscoree,mshtml="
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
wineboot -i >/dev/null 2>&1 || true
# A program that crashes ends at once with Wine's report on the output,
# rather than waiting on a crash dialog no one will close.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
ctest --test-dir build-win --output-on-failure -j "$jobs"
