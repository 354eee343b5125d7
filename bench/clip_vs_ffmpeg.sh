#!/usr/bin/env bash
# The clip export against ffmpeg on the same card, in the same run: RUNS
# rounds (5), each one export of 30 s around 08:10:30 without the overlay
# (clip_bench 1 plain) and then ffmpeg copying the same 30 s of both cameras
# into MP4 with AAC sound and fast start, flushed. Prints each time, both
# medians and their ratio.
#
#   bench/clip_vs_ffmpeg.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build with KOLVISTA_BENCH=ON (bench/clip_bench built).
# The card is made once under $TMPDIR/kolvista-clip-bench.
set -euo pipefail
build=${1:?usage: clip_vs_ffmpeg.sh BUILD_DIR [RUNS]}
runs=${2:-5}
bench="$build/bench/clip_bench"
tmp=${TMPDIR:-/tmp}
card=$("$bench" card "$tmp/kolvista-clip-bench")
front="$card/Normal/Front/A__S-261204-081000-000101F.AVI"
rear="$card/Normal/Rear/A__S-261204-081000-000101R.AVI"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

ours=()
peer=()
for ((i = 1; i <= runs; i++)); do
  t=$("$bench" 1 plain | sed -n 's/^run 1 clip: \([0-9.]*\) s.*/\1/p')
  ours+=("$t")
  rm -f "$out"/*.mp4
  s=$(date +%s.%N)
  ffmpeg -v error -y -ss 15 -t 30 -i "$front" -c:v copy -c:a aac -movflags +faststart "$out/front.mp4"
  ffmpeg -v error -y -ss 15 -t 30 -i "$rear" -c:v copy -c:a aac -movflags +faststart "$out/rear.mp4"
  sync -f "$out/front.mp4"
  e=$(date +%s.%N)
  p=$(printf '%.2f' "$(echo "$e - $s" | bc)")
  peer+=("$p")
  echo "round $i: clip export $t s, ffmpeg $p s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
m_ours=$(median "${ours[@]}")
m_peer=$(median "${peer[@]}")
echo "median of $runs: clip export $m_ours s, ffmpeg $m_peer s, ratio $(printf '%.2f' "$(echo "scale=4; $m_ours / $m_peer" | bc)")"
