#!/usr/bin/env bash
# Installs what is missing, builds Kolvista, makes the demo card (once) and
# shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

build=${KOLVISTA_BUILD_DIR:-build-demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVISTA_TESTS=OFF \
  -DKOLVISTA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

card=${KOLVISTA_DEMO_CARD:-demo-card}
# A card made before the demo card held its damaged last drive is made again
# (the maker replaces files of the same names and adds the others).
stamp="$card/.kolvista-demo-card"
if [ ! -f "$card/DRFormatConfig.dfc" ] || [ ! -f "$stamp" ]; then
  echo "Making the demo card in $card ..."
  "$build/tools/cardmaker/kolvista-mkcard" --out "$card"
  echo "made by tools/run-demo.sh with kolvista-mkcard --out" >"$stamp"
fi
card_path=$(cd "$card" && pwd)

echo
echo "The demo card in $card_path:"
"$build/cli/kolvista-cli" list "$card_path" | head -n 1 || true
echo
echo "Starting the viewer on the demo card in $card_path."
echo "It opens the card's first group (Normal), lists its recordings and shows the"
echo "first one paused; README.md, \"What to try on the demo card\", says what to try."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under xvfb-run for five seconds instead."
  timeout 5 xvfb-run -a -s '-screen 0 1600x1000x24' "$build/app/kolvista" "$card_path" || true
  exit 0
fi
exec "$build/app/kolvista" "$card_path"
