#!/usr/bin/env bash
# The demo command: installs what the build needs, builds the plug-in module and
# the command-line tool into build/, and renders a sample clip through the
# effect: the coffee photograph held for two seconds, in the "Abstract Halo" look.
#   bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DVORLITH_WERROR=ON
cmake --build build -j "$(nproc)" --target vorlith-render

frames=build/demo/frames
mkdir -p "$frames"
build/host/vorlith-render samples/coffee.png --frames 48 --fps 24 \
  --preset "Abstract Halo" --overwrite -o "$frames/coffee_%04d.png"

echo
echo "The frames are in $(pwd)/$frames (coffee_0000.png to coffee_0047.png)."
