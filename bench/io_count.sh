#!/usr/bin/env bash
# The I/O, time and memory of one whole d88cut run on the sample image:
# read and lseek system calls on the image and the bytes the reads return
# (under strace), peak memory (GNU time), and the wall time against one
# plain pass over the image with cat and against the floor program
# (bench/floor.cc), as the median of paired runs into fresh and into full
# directories; then d88cut on hostile images.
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
# d88cut reads with pread, one call a read; read and lseek are counted too.
strace -qq -f -e trace=read,pread64,lseek -P sample.d88 -o strace.log "$build/d88cut" sample.d88 >/dev/null 2>&1
calls=$(grep -c '^[0-9 ]*p\?read\(64\)\?(' strace.log || true)
seeks=$(grep -c '^[0-9 ]*lseek(' strace.log || true)
bytes=$({ grep '^[0-9 ]*p\?read\(64\)\?(' strace.log || true; } |
  sed -n 's/.*) *= *\([0-9][0-9]*\)$/\1/p' | awk '{s += $1} END {print s + 0}')

peak_kib=$(/usr/bin/time -f '%M' "$build/d88cut" sample.d88 2>&1 >/dev/null | tail -n 1)

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

# Paired runs of cat, d88cut and the floor program, each cutting into a
# directory of its own: fresh and empty (made before the timed part), or,
# with "replace", holding the files of an earlier run.
timed_pairs() {
  local mode=$1
  cat_us=() cut_us=() floor_us=() per_cat=() per_floor=()
  mkdir -p "$mode.cut" "$mode.floor"
  for ((i = 0; i < pairs; i++)); do
    if [ "$mode" = fresh ]; then
      rm -rf "$mode.cut" "$mode.floor"
      mkdir "$mode.cut" "$mode.floor"
    fi
    local t0 t1 t2 t3 t4
    # Microseconds, read without a subshell: each timed part is one
    # command started by this shell.
    cd "$mode.cut"
    t0=${EPOCHREALTIME/./}; cat ../sample.d88 >/dev/null; t1=${EPOCHREALTIME/./}
    "$build/d88cut" ../sample.d88 >/dev/null; t2=${EPOCHREALTIME/./}
    cd "../$mode.floor"
    t3=${EPOCHREALTIME/./}; "$build/d88cut_floor" ../sample.d88 >/dev/null; t4=${EPOCHREALTIME/./}
    cd ..
    cat_us+=("$((t1 - t0))")
    cut_us+=("$((t2 - t1))")
    floor_us+=("$((t4 - t3))")
    per_cat+=("$(ratio $((t2 - t1)) $((t1 - t0)))")
    per_floor+=("$(ratio $((t2 - t1)) $((t4 - t3)))")
  done
  echo "wall time, $mode directory, median of $pairs: cat $(median "${cat_us[@]}") us," \
    "d88cut $(median "${cut_us[@]}") us, floor $(median "${floor_us[@]}") us"
  echo "  d88cut / cat:   $(median "${per_cat[@]}")"
  echo "  d88cut / floor: $(median "${per_floor[@]}")"
}

echo "machine: $(nproc) cores, $(uname -m), $(uname -r)"
echo "image: sample.d88, $(stat -c %s sample.d88) bytes"
echo "read calls on the image:      $calls (read and pread)"
echo "lseek calls on the image:     $seeks"
echo "read and lseek together:      $((calls + seeks)) (target at most 800)"
echo "bytes read from the image:    $bytes (target at most $((3 * 1024 * 1024)))"
echo "peak memory:                  $peak_kib KiB (target at most $((8 * 1024)) KiB)"
timed_pairs fresh
echo "  (targets: d88cut / cat at most 1.5, d88cut / floor at most 1.0)"
timed_pairs replace
echo "  (target: d88cut / floor at most 1.0)"

# Hostile images of the sample's sectors: one block of 65,535 headers
# shared by every track entry; counts that never end a walk; and, where the
# file system has sparse files, a 4.1 GB file whose chain of 62,655 headers
# 64 KiB apart lies ahead of every sector (system calls not counted there:
# 24 million under strace take minutes).
mkdir sample.out
(cd sample.out && "$build/d88cut" ../sample.d88 >/dev/null)
kinds=(shared-block endless-counts)
dd if=/dev/zero of=probe bs=1 count=1 seek=$((1 << 30)) status=none
if [ "$(du -k probe | cut -f1)" -lt 1024 ]; then
  kinds+=(spread-chain)
else
  echo "spread-chain.d88: skipped, this file system has no sparse files"
fi
rm -f probe
for kind in "${kinds[@]}"; do
  "$build/make_sample_image" "--$kind" "$kind.d88"
  rm -rf "$kind.out" && mkdir "$kind.out"
  : > "$kind.log"
  if [ "$kind" != spread-chain ]; then
    strace -qq -f -e trace=read,pread64,lseek -P "$kind.d88" -o "$kind.log" \
      "$build/d88cut" "$kind.d88" >/dev/null 2>&1 || true
  fi
  t0=${EPOCHREALTIME/./}
  status=0
  (cd "$kind.out" && "$build/d88cut" "../$kind.d88" >/dev/null 2>"../$kind.err") || status=$?
  t1=${EPOCHREALTIME/./}
  same=no
  diff -r -q sample.out "$kind.out" >/dev/null 2>&1 && same=yes
  size=$(stat -c %s "$kind.d88")
  rm -f "$kind.d88"
  echo "$kind.d88: $size bytes, $(( (t1 - t0) / 1000 )) ms," \
    "$([ "$kind" = spread-chain ] && echo "uncounted" ||
      grep -c '^[0-9 ]*\(read\|pread64\|lseek\)(' "$kind.log" || true) calls on the image," \
    "status $status, files identical to the sample's: $same," \
    "$(grep -c 'has no sector' "$kind.err" || true) cuts with no sector found"
done
