#!/usr/bin/env bash
# d88info --files and d88cut --files on full PC-98 2HD FAT12 disks that
# mtools makes: the listing against d88info's report of the same disk, and
# the cut of a dozen files (1.2 MB) against the floor (bench/floor.cc given
# the names and sizes: the same files written from memory through a
# temporary file and a rename)
# and against cat of the image, as medians of paired runs, each cut into a
# fresh directory made outside the timed part; then the peak memory of a cut
# of a dozen files and of five hundred.
#
#   bench/files_bench.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pairs=${2:-21}
for tool in mformat mmd mcopy /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "files_bench.sh: needs $tool" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export MTOOLS_SKIP_CHECK=1

# A formatted PC-98 2HD raw image in raw.img.
format() { rm -f raw.img; mformat -C -i raw.img -t 77 -h 2 -s 8 -S 3 -r 6 -c 1 -m 0xfe ::; }

# A dozen files of 100 KiB in the root: 1,228,800 bytes of the 1,249,280.
format
floor_args=()
for i in $(seq 1 12); do
  head -c 102400 /dev/urandom > "F$i.BIN"
  mcopy -i raw.img "F$i.BIN" "::/F$i.BIN"
  floor_args+=("F$i.BIN" 102400)
done
"$build/make_sample_image" --wrap-2hd raw.img dozen.d88
# Five hundred files of 2,000 bytes in five folders.
format
for d in 1 2 3 4 5; do
  mmd -i raw.img "::/D$d"
  for i in $(seq 1 100); do
    head -c 2000 /dev/urandom > small.bin
    mcopy -i raw.img small.bin "::/D$d/S$i.BIN"
  done
done
"$build/make_sample_image" --wrap-2hd raw.img many.d88
rm -f ./*.BIN small.bin raw.img

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

info_us=() files_us=() per_info=()
cat_us=() cut_us=() floor_us=() per_cat=() per_floor=()
for ((i = 0; i < pairs; i++)); do
  rm -rf cut floor
  mkdir cut floor
  t0=${EPOCHREALTIME/./}; "$build/d88info" dozen.d88 >/dev/null; t1=${EPOCHREALTIME/./}
  "$build/d88info" --files dozen.d88 >/dev/null; t2=${EPOCHREALTIME/./}
  info_us+=("$((t1 - t0))") files_us+=("$((t2 - t1))")
  per_info+=("$(ratio $((t2 - t1)) $((t1 - t0)))")
  cd cut
  t0=${EPOCHREALTIME/./}; cat ../dozen.d88 >/dev/null; t1=${EPOCHREALTIME/./}
  "$build/d88cut" --files ../dozen.d88 >/dev/null; t2=${EPOCHREALTIME/./}
  cd ../floor
  t3=${EPOCHREALTIME/./}; "$build/d88cut_floor" ../dozen.d88 "${floor_args[@]}" >/dev/null
  t4=${EPOCHREALTIME/./}
  cd ..
  cat_us+=("$((t1 - t0))") cut_us+=("$((t2 - t1))") floor_us+=("$((t4 - t3))")
  per_cat+=("$(ratio $((t2 - t1)) $((t1 - t0)))")
  per_floor+=("$(ratio $((t2 - t1)) $((t4 - t3)))")
done
[ "$(stat -c %s cut/F7.BIN)" = 102400 ] || { echo "files_bench.sh: F7.BIN is not whole" >&2; exit 1; }

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
rm -rf mem && mkdir mem && cd mem
peak_dozen=$(peak "$build/d88cut" --files ../dozen.d88)
rm -rf ./* && peak_many=$(peak "$build/d88cut" --files ../many.d88)
cd ..
peak_list=$(peak "$build/d88info" --files many.d88)

echo "machine: $(nproc) cores, $(uname -m), $(uname -r)"
echo "images: dozen.d88 $(stat -c %s dozen.d88) bytes (12 files, 1,228,800 bytes)," \
  "many.d88 $(stat -c %s many.d88) bytes (500 files in 5 folders)"
echo "listing, median of $pairs: d88info $(median "${info_us[@]}") us," \
  "d88info --files $(median "${files_us[@]}") us"
echo "  d88info --files / d88info: $(median "${per_info[@]}") (target at most 1.5)"
echo "cut of the dozen, fresh directory, median of $pairs: cat $(median "${cat_us[@]}") us," \
  "d88cut --files $(median "${cut_us[@]}") us, floor $(median "${floor_us[@]}") us"
echo "  d88cut --files / floor: $(median "${per_floor[@]}") (target at most 1.2)"
echo "  d88cut --files / cat:   $(median "${per_cat[@]}") (target at most 2)"
echo "peak memory: d88cut --files, 12 files $peak_dozen KiB, 500 files $peak_many KiB;" \
  "d88info --files, 500 files $peak_list KiB"
