#!/usr/bin/env bash
# Both programs of two builds on the hostile images of overlapping disk
# headers and of chains of headers 16 KiB and 64 KiB apart, one build after
# the other on each image: wall time and peak memory (GNU time), bytes of
# output, and whether the two builds gave the same bytes (d88info) or the
# same twenty files (d88cut). The images come from NEW_BUILD's
# make_sample_image; the chains are sparse files (19.5 MB, 1.0 GB and
# 4.1 GB), so the file system must have holes.
#
#   bench/hostile_chains.sh OLD_BUILD NEW_BUILD [TIMEOUT_SECONDS]
#
# OLD_BUILD needs only d88cut and d88info, as from
#   git archive main | tar -x -C /tmp/old && cmake -S /tmp/old -B /tmp/old/build \
#     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF && cmake --build /tmp/old/build
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
limit=${3:-300}
command -v /usr/bin/time >/dev/null || { echo "hostile_chains.sh: needs /usr/bin/time" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for kind in overlapping-disks shifted-disks staggered-chain staggered-distinct spread-chain-16k \
    spread-chain; do
  "$new/make_sample_image" "--$kind" "$kind.d88"
done
"$new/make_sample_image" sample.d88
mkdir reference && (cd reference && "$new/d88cut" ../sample.d88 >/dev/null)

# run TAG BUILD PROGRAM ARGS...: "SECONDS s, PEAK KiB" of one run, its
# output in out.TAG; "over LIMIT s" when it takes longer.
run() {
  local tag=$1 build=$2 program=$3
  shift 3
  if timeout "$limit" /usr/bin/time -f '%e s, %M KiB' -o time.txt "$build/$program" "$@" \
      > "out.$tag" 2>/dev/null || [ "$?" -ne 124 ]; then
    tail -n 1 time.txt
  else
    echo "over $limit s"
  fi
}

printf '%-34s | %-30s | %-30s | %s\n' "d88info run" "old" "new" "same bytes"
for image in overlapping-disks shifted-disks staggered-chain staggered-distinct; do
  for mode in text --json --svg; do
    args=("$image.d88")
    [ "$mode" = text ] || args=("$mode" "$image.d88")
    before=$(run old "$old" d88info "${args[@]}")
    after=$(run new "$new" d88info "${args[@]}")
    before_bytes=$(wc -c < out.old)
    after_bytes=$(wc -c < out.new)
    same=no
    cmp -s out.old out.new && same=yes
    printf '%-34s | %-30s | %-30s | %s\n' "$image $mode ($(stat -c %s "$image.d88") B)" \
      "$before, $before_bytes B" "$after, $after_bytes B" "$same"
  done
done

printf '\n%-34s | %-22s | %-22s | %s\n' "d88cut run" "old" "new" "twenty files as from the sample"
for image in spread-chain-16k spread-chain; do
  line="$image ($(stat -c %s "$image.d88") B)"
  results=()
  for tag in old new; do
    build=$old
    [ "$tag" = old ] || build=$new
    rm -rf cut && mkdir cut
    results+=("$(cd cut && run "$tag" "$build" d88cut "../$image.d88")")
    whole=yes
    for file in reference/*; do
      cmp -s "$file" "cut/$(basename "$file")" || whole=no
    done
    results+=("$whole")
  done
  printf '%-34s | %-22s | %-22s | old %s, new %s\n' "$line" "${results[0]}" "${results[2]}" \
    "${results[1]}" "${results[3]}"
done
