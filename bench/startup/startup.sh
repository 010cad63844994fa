#!/usr/bin/env bash
# Start-up benchmark: launch to mapped main window against an empty Qt window of the same size
# with the same menu bar, both under one Xvfb, launched alternately; then mosswick-convert as a
# whole process against ImageMagick's remap of the same picture to the same 512-colour lattice.
# Prints the median of RUNS launches of each and the ratios.
#
#   bench/startup/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)

missing=()
command -v Xvfb >/dev/null || missing+=(Xvfb)
[ -x /usr/bin/convert ] || missing+=("ImageMagick (/usr/bin/convert)")
for t in mosswick mosswick-convert mosswick_launch_timer mosswick_empty_window; do
  [ -x "$build/$t" ] || missing+=("$build/$t")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "start-up benchmark skipped; missing: ${missing[*]}"
  exit 0
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# ---- launch to mapped window ----------------------------------------------------------------
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  command -v xdpyinfo >/dev/null || { sleep 0.5; break; }
  sleep 0.05
done

mkdir -m 700 "$work/runtime"
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
: >"$work/mosswick.txt"
: >"$work/empty.txt"
# One launch of each first, not counted: the file cache is then warm for both.
"$build/mosswick_launch_timer" "$build/mosswick" >/dev/null
"$build/mosswick_launch_timer" "$build/mosswick_empty_window" >/dev/null
for _ in $(seq "$runs"); do
  "$build/mosswick_launch_timer" "$build/mosswick" >>"$work/mosswick.txt"
  "$build/mosswick_launch_timer" "$build/mosswick_empty_window" >>"$work/empty.txt"
done
m=$(median <"$work/mosswick.txt")
e=$(median <"$work/empty.txt")
echo "launch to mapped window (median of $runs, seconds): mosswick $m, empty Qt window $e, ratio $(ratio "$m" "$e") (target <= 1.2)"

# ---- one-shot conversion against ImageMagick ------------------------------------------------
/usr/bin/convert -size 512x384 -seed 1 plasma:fractal "$work/photo.png"
# The lattice as a 512 by 1 picture: entry 64 g + 8 r + b + 1 has levels floor(255 k / 7).
{
  echo "P3 512 1 255"
  for g in 0 1 2 3 4 5 6 7; do for r in 0 1 2 3 4 5 6 7; do for b in 0 1 2 3 4 5 6 7; do
    echo "$((255 * r / 7)) $((255 * g / 7)) $((255 * b / 7))"
  done; done; done
} >"$work/lattice.ppm"
/usr/bin/convert "$work/lattice.ppm" "$work/lattice.png"

: >"$work/convert.txt"
: >"$work/magick.txt"
timed() { local t0=$EPOCHREALTIME; "$@" >/dev/null 2>&1; awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'; }
timed "$build/mosswick-convert" "$work/photo.png" "$work/out.bmp" 203 >/dev/null
timed /usr/bin/convert "$work/photo.png" +dither -remap "$work/lattice.png" "BMP3:$work/magick.bmp" >/dev/null
for _ in $(seq "$runs"); do
  timed "$build/mosswick-convert" "$work/photo.png" "$work/out.bmp" 203 >>"$work/convert.txt"
  timed /usr/bin/convert "$work/photo.png" +dither -remap "$work/lattice.png" "BMP3:$work/magick.bmp" >>"$work/magick.txt"
done
c=$(median <"$work/convert.txt")
k=$(median <"$work/magick.txt")
echo "one-shot conversion (median of $runs, seconds): mosswick-convert $c, ImageMagick remap $k, ratio $(ratio "$c" "$k") (target <= 0.5)"
