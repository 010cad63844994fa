#!/usr/bin/env bash
# JPEG 2000 loads against OpenJPEG's own decoder program, on codestreams made by OpenJPEG's
# encoder program from the benchmarks' photo (the files of bench_load.cpp's Opj benchmarks): two
# of 8000 by 6000 RGB, one with opj_compress's defaults (lossless) and one at `-r 20`; the
# photo's grey at 6000 by 4000 and `-r 10`; and 1530 by 1530 RGB in tiles of 6 by 6 at one
# resolution (`-t 6,6 -n 1`, lossless). Then, from the tests' fixtures, the codestream the fuzzer
# found whose full scale no count of threads reads within the budget (40 by 2,293,800 grey
# pixels in one tile), and the same with its picture and tile made 1000 by 99,000, which one
# thread alone reads.
# Alternately, RUNS times each:
#   - opj_decompress at N threads, its own decode time ("decode time: ... ms"), and for the
#     lossless file the same at `-r R` as well;
#   - Mosswick's whole load of the file as Load Image loads it (decoded and fitted to the
#     working size), timed by mosswick_bench_load from its start to the fitted picture.
# N is the threads Mosswick's reader decodes with: one for each processor it may run on
# (nproc), at most 8; opj_decompress is given as many.
# Prints the medians, the ratios Mosswick / opj_decompress, and with GNU time (Debian's `time`)
# the peak resident memory of each run's largest process: for Mosswick its reader's.
#
#   bench/jpeg2000_vs_opj.sh [--runs RUNS] [--reduce R] [BUILD_DIR] [LOSSLESS.j2k RATIO20.j2k [GREY.j2k TILES.j2k]]
#
# RUNS: 5. R: the scale at which Mosswick reads the lossless file (mosswick_bench_load tells),
# printed with the table. BUILD_DIR: build; its mosswick_bench_load and mosswick-read-jpeg2000
# are timed, and its mosswick_bench_photo writes the photo for the codestreams not given. With
# the first two given and no opj_compress or mosswick_bench_photo to make the others, those two
# alone are compared.
set -euo pipefail

usage() {
  echo "usage: $0 [--runs RUNS] [--reduce R] [BUILD_DIR] [LOSSLESS.j2k RATIO20.j2k [GREY.j2k TILES.j2k]]" >&2
  exit 2
}
number() { [[ $1 =~ ^[0-9]+$ ]]; }

runs=5
reduce=
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs)
      if [ $# -lt 2 ] || ! number "$2" || [ "$2" -lt 1 ]; then usage; fi
      runs=$2
      shift 2
      ;;
    --reduce)
      if [ $# -lt 2 ] || ! number "$2"; then usage; fi
      reduce=$2
      shift 2
      ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
case ${#positional[@]} in
  0) build=build; given=() ;;
  1) build=${positional[0]}; given=() ;;
  3 | 5) build=${positional[0]}; given=("${positional[@]:1}") ;;
  *) usage ;;
esac

missing=()
command -v opj_decompress >/dev/null || missing+=("opj_decompress (libopenjp2-tools)")
[ -x "$build/mosswick-read-jpeg2000" ] || missing+=("$build/mosswick-read-jpeg2000")
[ -x "$build/mosswick_bench_load" ] || missing+=("$build/mosswick_bench_load")
# What making the codestreams not given takes.
encoding=()
command -v opj_compress >/dev/null || encoding+=("opj_compress (libopenjp2-tools)")
[ -x "$build/mosswick_bench_photo" ] || encoding+=("$build/mosswick_bench_photo")
if [ ${#given[@]} -eq 0 ]; then missing+=("${encoding[@]}"); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "JPEG 2000 comparison skipped; missing: ${missing[*]}"
  exit 0
fi
for f in "${given[@]}"; do
  if [ ! -f "$f" ] || [ ! -r "$f" ]; then
    echo "$0: $f cannot be read" >&2
    exit 2
  fi
done
# GNU time gives the peak memory; without it the memory columns are left out.
gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then gnu_time=/usr/bin/time; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
threads=$(nproc)
if [ "$threads" -gt 8 ]; then threads=8; fi

# ---- the codestreams ---------------------------------------------------------------------------
# -threads came to opj_compress in OpenJPEG 2.5: passed only where its help names it.
encoder_threads=()
if [ ${#given[@]} -lt 4 ] && [ ${#encoding[@]} -eq 0 ]; then
  help=$(opj_compress -h 2>&1 || true)
  if [[ $help == *-threads* ]]; then encoder_threads=(-threads ALL_CPUS); fi
fi
# opj_compress on the photo PHOTO (a .ppm or .pgm) into OUT, with OPTIONS.
encode() {
  local photo=$1 out=$2
  shift 2
  opj_compress -i "$photo" -o "$out" "$@" "${encoder_threads[@]}" >"$work/opj_compress.txt" 2>&1 || {
    cat "$work/opj_compress.txt" >&2
    echo "$0: opj_compress failed on $(basename -- "$photo") for $(basename -- "$out")" >&2
    exit 1
  }
}
if [ ${#given[@]} -eq 0 ]; then
  files=("$work/opj-lossless.j2k" "$work/opj-ratio20.j2k")
  echo "making the codestreams: the photo at 8000 by 6000, then opj_compress on it twice"
  "$build/mosswick_bench_photo" 8000 6000 "$work/photo.ppm"
  encode "$work/photo.ppm" "${files[0]}"
  encode "$work/photo.ppm" "${files[1]}" -r 20
  rm -f "$work/photo.ppm"
else
  files=("${given[@]}")
fi
if [ ${#files[@]} -eq 2 ] && [ ${#encoding[@]} -gt 0 ]; then
  echo "the grey and the tiled codestreams left out; missing: ${encoding[*]}"
elif [ ${#files[@]} -eq 2 ]; then
  files+=("$work/opj-grey-ratio10.j2k" "$work/opj-tiles6x6.j2k")
  echo "making the codestreams: the photo's grey at 6000 by 4000, the photo at 1530 by 1530, opj_compress on each"
  "$build/mosswick_bench_photo" 6000 4000 "$work/photo.pgm"
  encode "$work/photo.pgm" "${files[2]}" -r 10
  rm -f "$work/photo.pgm"
  "$build/mosswick_bench_photo" 1530 1530 "$work/photo.ppm"
  encode "$work/photo.ppm" "${files[3]}" -t 6,6 -n 1
  rm -f "$work/photo.ppm"
fi

# The tall codestreams, beside whatever else is compared.
tall=$(dirname -- "$0")/../tests/fixtures/tall-one-tile.j2k
if [ -f "$tall" ]; then
  cp -- "$tall" "$work/tall-40x2293800.j2k"
  # Xsiz, Ysiz (at 8 and 12) and XTsiz, YTsiz (at 24 and 28) made 1000 and 99000, big-endian.
  cp -- "$tall" "$work/tall-1000x99000.j2k"
  put() { printf '%b' "$2" | dd of="$work/tall-1000x99000.j2k" bs=1 seek="$1" conv=notrunc status=none; }
  for at in 8 24; do put "$at" '\x00\x00\x03\xe8'; done
  for at in 12 28; do put "$at" '\x00\x01\x82\xb8'; done
  files+=("$work/tall-40x2293800.j2k" "$work/tall-1000x99000.j2k")
else
  echo "the tall codestreams left out: no $tall"
fi

# The size a raw codestream states (its SIZ segment: Xsiz, Ysiz, XOsiz, YOsiz after the
# marker's length and capabilities), as "WIDTH HEIGHT"; nothing for a file that is not one.
codestream_size() {
  local b
  # shellcheck disable=SC2207
  b=($(od -An -v -tu1 -N24 -- "$1"))
  [ ${#b[@]} -eq 24 ] && [ "${b[0]}" -eq 255 ] && [ "${b[1]}" -eq 79 ] && [ "${b[2]}" -eq 255 ] &&
    [ "${b[3]}" -eq 81 ] || return 0
  local v=() i
  for i in 8 12 16 20; do
    v+=($(((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3])))
  done
  echo "$((v[0] - v[2])) $((v[1] - v[3]))"
}

# The scale at which Mosswick reads a file, from mosswick_bench_load --scale, which reads it whole as
# the program does (run once, not counted: it warms the file cache for the timed runs): "R" for
# a file read R levels down, or nothing when it is not read.
reader_reduction() {
  local width height fileWidth fileHeight r
  read -r width height fileWidth fileHeight < <("$build/mosswick_bench_load" --scale "$1" 2>/dev/null) || return 0
  for r in $(seq 0 31); do
    if [ $(((fileWidth + (1 << r) - 1) >> r)) -eq "$width" ] && [ $(((fileHeight + (1 << r) - 1) >> r)) -eq "$height" ]; then
      echo "$r"
      return
    fi
  done
}

# ---- the runs ----------------------------------------------------------------------------------
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
now_ns() { date +%s%N; }
# Runs a command under GNU time when there is one, its peak resident memory (KiB) to $work/peak.
measured() {
  if [ -n "$gnu_time" ]; then "$gnu_time" -f %M -o "$work/peak" "$@"; else "$@"; fi
}
peak_kib() { if [ -n "$gnu_time" ]; then tail -n 1 "$work/peak"; else echo 0; fi; }

# opj_decompress's decode time (ms) for one run, appended to $1.txt; its peak to $1.peak.
time_opj() {
  local name=$1 file=$2 output
  shift 2
  output=$(measured opj_decompress -i "$file" -o "$work/out.raw" -threads "$threads" "$@" 2>&1) ||
    { echo "$output" >&2; echo "$0: opj_decompress failed on $file" >&2; exit 1; }
  rm -f "$work/out.raw"
  [[ $output =~ decode\ time:\ ([0-9.]+)\ ms ]] ||
    { echo "$output" >&2; echo "$0: opj_decompress printed no decode time" >&2; exit 1; }
  echo "${BASH_REMATCH[1]}" >>"$work/$name.txt"
  peak_kib >>"$work/$name.peak"
}

# Mosswick's whole load (ms) for one run, as Load Image loads the file (mosswick_bench_load's
# own time; the wall time to a refusal), appended to $1.txt; its peak to $1.peak, and what it
# said when it refused the file to $1.refused.
time_mosswick() {
  local name=$1 file=$2 start end status=0 loaded
  start=$(now_ns)
  loaded=$(measured "$build/mosswick_bench_load" "$file" 2>"$work/load.txt") || status=$?
  end=$(now_ns)
  if [ "$status" -ne 0 ] || ! number "$loaded"; then
    loaded=$(((end - start) / 1000000))
    tail -n 1 "$work/load.txt" >"$work/$name.refused"
  fi
  echo "$loaded" >>"$work/$name.txt"
  peak_kib >>"$work/$name.peak"
}

scales=()
for i in "${!files[@]}"; do scales+=("$(reader_reduction "${files[$i]}")"); done
# opj_decompress -r on the lossless file: at the scale Mosswick reads it, unless one is given.
if [ -z "$reduce" ]; then reduce=${scales[0]:-1}; fi

echo "timing: $runs runs each, alternately; opj_decompress at $threads threads, as Mosswick; -r $reduce on the lossless file"
for _ in $(seq "$runs"); do
  for i in "${!files[@]}"; do
    time_opj "opj$i" "${files[$i]}"
    if [ "$i" -eq 0 ]; then time_opj "opjr$i" "${files[$i]}" -r "$reduce"; fi
    time_mosswick "moss$i" "${files[$i]}"
  done
done

# ---- the table ---------------------------------------------------------------------------------
echo
for i in "${!files[@]}"; do
  width='' height=''
  read -r width height < <(codestream_size "${files[$i]}") || true
  echo "$(basename -- "${files[$i]}"): $(($(stat -L -c %s -- "${files[$i]}") / 1024)) KiB," \
    "${width:-?}x${height:-?}; Mosswick reads it $([ -n "${scales[$i]}" ] && echo "${scales[$i]} levels down" || echo "not at all")"
done
echo
format='%-22s %-8s %7s %12s %12s %7s'
header=(file opj_args threads "opj ms" "Mosswick ms" ratio)
if [ -n "$gnu_time" ]; then
  format+=' %12s %17s'
  header+=("opj peak MiB" "Mosswick peak MiB")
fi
format+='\n'
# shellcheck disable=SC2059
printf "$format" "${header[@]}"
row() {
  local file=$1 args=$2 opj=$3 moss=$4 m o
  m=$(median <"$work/$moss.txt")
  o=$(median <"$work/$opj.txt")
  local cells=("$file" "$args" "$threads" "$o" "$m$([ -f "$work/$moss.refused" ] && echo '*')" "$(ratio "$m" "$o")")
  if [ -n "$gnu_time" ]; then cells+=("$(mib "$(median <"$work/$opj.peak")")" "$(mib "$(median <"$work/$moss.peak")")"); fi
  # shellcheck disable=SC2059
  printf "$format" "${cells[@]}"
}
for i in "${!files[@]}"; do
  name=$(basename -- "${files[$i]}")
  row "$name" "-" "opj$i" "moss$i"
  if [ "$i" -eq 0 ]; then row "$name" "-r $reduce" "opjr$i" "moss$i"; fi
done
echo
echo "medians of $runs; opj ms: opj_decompress's own decode time; Mosswick ms: its load of the file as Load Image does"
for i in "${!files[@]}"; do
  if [ -f "$work/moss$i.refused" ]; then
    echo "* Mosswick refused $(basename -- "${files[$i]}") (time to the refusal): $(<"$work/moss$i.refused")"
  fi
done
exit 0
