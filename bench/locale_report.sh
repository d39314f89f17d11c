#!/usr/bin/env bash
# d88info's text report in English (LC_ALL=C.UTF-8) and in Japanese
# (LC_ALL=ja_JP.UTF-8), one after the other on each hostile image of
# make_sample_image and on the sample: the median wall time of RUNS pairs
# (default 11), each pair in the other order from the one before, the
# bytes of each report, and the ratio of the times, Japanese / English. The chains are sparse files (19.5 MB to 4.1 GB), so
# the file system must have holes. The programs choose the language by the
# locale's name, so the Japanese locale need not be installed.
#
#   bench/locale_report.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$build/make_sample_image" sample.d88
images=(sample)
for kind in chained-headers overlapping-disks shifted-disks staggered-chain staggered-distinct \
    spread-chain-16k spread-chain; do
  "$build/make_sample_image" "--$kind" "$kind.d88"
  images+=("$kind")
done

# seconds LOCALE IMAGE: the wall time of one report, in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  LC_ALL=$1 "$build/d88info" "$2" > "out.$1" || [ "$?" -eq 2 ]
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-20s %12s %12s %7s %12s %12s\n' image English Japanese ratio "bytes en" "bytes ja"
for image in "${images[@]}"; do
  : > en.times
  : > ja.times
  for ((k = 0; k < runs; ++k)); do
    # Each pair in the other order from the one before.
    if ((k % 2 == 0)); then
      seconds C.UTF-8 "$image.d88" >> en.times
      seconds ja_JP.UTF-8 "$image.d88" >> ja.times
    else
      seconds ja_JP.UTF-8 "$image.d88" >> ja.times
      seconds C.UTF-8 "$image.d88" >> en.times
    fi
  done
  en=$(median < en.times)
  ja=$(median < ja.times)
  printf '%-20s %9.3f s %9.3f s %7.3f %12d %12d\n' "$image" "$(echo "$en / 1000000" | bc -l)" \
    "$(echo "$ja / 1000000" | bc -l)" "$(echo "$ja / $en" | bc -l)" \
    "$(wc -c < out.C.UTF-8)" "$(wc -c < out.ja_JP.UTF-8)"
done
