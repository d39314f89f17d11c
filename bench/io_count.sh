#!/usr/bin/env bash
# The I/O, time and memory of one whole d88cut run on the sample image:
# read and lseek system calls on the image and the bytes the reads return
# (under strace),
# peak memory (GNU time), and the wall time against one plain pass over the
# image with cat, as the median of paired runs.
#
#   bench/io_count.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pairs=${2:-41}
for tool in strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "io_count.sh: needs $tool" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$build/make_sample_image" sample.d88

# Only the calls on the image file: -P keeps what touches that path.
# strace names the path it resolved on standard error; -qq keeps the rest quiet.
strace -qq -f -e trace=read,lseek -P sample.d88 -o strace.log "$build/d88cut" sample.d88 >/dev/null 2>&1
calls=$(grep -c '^[0-9 ]*read(' strace.log || true)
seeks=$(grep -c '^[0-9 ]*lseek(' strace.log || true)
bytes=$(grep '^[0-9 ]*read(' strace.log | sed -n 's/.*) *= *\([0-9][0-9]*\)$/\1/p' |
  awk '{s += $1} END {print s + 0}')

peak_kib=$(/usr/bin/time -f '%M' "$build/d88cut" sample.d88 2>&1 >/dev/null | tail -n 1)

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
ratios=()
outputs=(BIOS FMDRV FMDRV2 CSM MUS0{0..9} MUS1{0..4} ADPCM)
cat_us=()
cut_us=()
for ((i = 0; i < pairs; i++)); do
  # Each run cuts into an empty folder, as a first run does.
  rm -f "${outputs[@]}"
  t0=$(now); cat sample.d88 >/dev/null; t1=$(now)
  "$build/d88cut" sample.d88 >/dev/null; t2=$(now)
  ratios+=("$(awk -v c=$((t1 - t0)) -v d=$((t2 - t1)) 'BEGIN {printf "%.3f", d / c}')")
  cat_us+=("$((t1 - t0))")
  cut_us+=("$((t2 - t1))")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "machine: $(nproc) cores, $(uname -m), $(uname -r)"
echo "image: sample.d88, $(stat -c %s sample.d88) bytes"
echo "read calls on the image:      $calls"
echo "lseek calls on the image:     $seeks"
echo "read and lseek together:      $((calls + seeks)) (target at most 800)"
echo "bytes read from the image:    $bytes (target at most $((3 * 1024 * 1024)))"
echo "peak memory:                  $peak_kib KiB (target at most $((8 * 1024)) KiB)"
echo "wall time, median of $pairs:   cat $(median "${cat_us[@]}") us, d88cut $(median "${cut_us[@]}") us"
echo "d88cut / cat, median ratio:   $(median "${ratios[@]}") (target at most 2.5)"

# Two hostile images of the sample's sectors: one block of 65,535 headers
# shared by every track entry, and counts that never end a walk.
mkdir sample.out
(cd sample.out && "$build/d88cut" ../sample.d88 >/dev/null)
for kind in shared-block endless-counts; do
  "$build/make_sample_image" "--$kind" "$kind.d88"
  rm -rf "$kind.out" && mkdir "$kind.out"
  strace -qq -f -e trace=read,lseek -P "$kind.d88" -o "$kind.log" \
    "$build/d88cut" "$kind.d88" >/dev/null 2>&1 || true
  t0=$(now)
  status=0
  (cd "$kind.out" && "$build/d88cut" "../$kind.d88" >/dev/null 2>"../$kind.err") || status=$?
  t1=$(now)
  same=no
  diff -r -q sample.out "$kind.out" >/dev/null 2>&1 && same=yes
  echo "$kind.d88: $(stat -c %s "$kind.d88") bytes, $(( (t1 - t0) / 1000 )) ms," \
    "$(grep -c '^[0-9 ]*\(read\|lseek\)(' "$kind.log" || true) calls on the image," \
    "status $status, files identical to the sample's: $same," \
    "$(grep -c 'has no sector' "$kind.err" || true) cuts with no sector found"
done
