#!/usr/bin/env bash
# A long windowed run's memory: the game plays itself (--autoplay) through SDL's offscreen driver
# with one software-GL thread, the case where a renderer that does not bound its frames in flight
# lets the driver queue buffers without end, uncapped, with a fixed frame time. Its resident memory
# is read every quarter second; the frame count at each read is taken from the frame rate of the
# whole run, counted from the first frame shown.
#
#   bench/window_memory.sh [build/src/app/spinshot] [frames, default 5000]
#
# Prints the memory after the first 300 frames, at the last read before the run ends, and the
# difference.
set -euo pipefail
game=${1:-build/src/app/spinshot}
frames=${2:-5000}
data=$(mktemp -d)
log=$data/stderr
trap 'rm -rf "$data"' EXIT

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=1 \
  "$game" --autoplay --frames "$frames" --dt 0.0166667 --fps 0 --window 540x960 --data-dir "$data/d" 2>"$log" &
pid=$!
samples=$data/samples
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  now=$(date +%s.%N)
  if [ -n "$rss" ] && ! grep -q "stopping after" "$log"; then
    first=$(grep -c "first frame shown" "$log" || true)
    echo "$now $rss $first" >>"$samples"
  fi
  sleep 0.25
done
wait "$pid"

# The first read after the first frame, and the last one: the frame rate between them.
awk -v frames="$frames" '
  $3 > 0 && !t0 { t0 = $1 }
  $3 > 0 { t1 = $1; last = $2; n[NR] = $0 }
  END {
    rate = (frames - 1) / (t1 - t0 + 0.25)
    at300 = t0 + 300 / rate
    for (i in n) { split(n[i], f, " "); if (f[1] >= at300 && (!best || f[1] < bestT)) { best = f[2]; bestT = f[1] } }
    printf "frames %d at %.1f frames a second\n", frames, rate
    printf "memory after 300 frames: %.1f MB\n", best / 1024
    printf "memory at the end:       %.1f MB\n", last / 1024
    printf "difference:              %+.1f MB\n", (last - best) / 1024
  }' "$samples"
