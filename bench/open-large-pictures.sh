#!/usr/bin/env bash
# Opens pictures of 2^28 pixels (16384 x 16384, the largest the program
# opens) of every kind in the running program's window, one at a time, and
# prints for each the time to the picture shown and to its whole output, the
# longest time the window did not answer, and the peak memory of the process
# tree (LumaretOpenBench). Beside each picture it times `vips copy` of the
# same file into vips' own format (the reference: a decoder and nothing
# else) and the program's decoder road alone, the file decoded into main
# memory (ImageFileCostBench, where built), so that what the open adds to
# its decoder shows; and the machine's load.
#
#   bench/open-large-pictures.sh PHOTO [FOLDER]
#
# BUILDS (default: build) names the build folders whose benches run, one
# after the other on each picture: BUILDS="../before/build build" puts a
# tree before a change beside the one after it, in one sitting.
#
# PHOTO is any photograph (bench/photo.sh prints the one the other benches are
# measured on); it is scaled to 16384 x 16384 and written as a baseline JPEG,
# a progressive JPEG, a PNG, an LZW-compressed TIFF and a 16-bit PNG into
# FOLDER (default: a temporary folder, removed at the end; a folder given is
# kept, and pictures already there are used again). Needs vips (package
# libvips-tools) and about 8 GB of free memory; takes some minutes.
set -euo pipefail
if (($# < 1 || $# > 2)); then
  echo "usage: bench/open-large-pictures.sh PHOTO [FOLDER]" >&2
  exit 2
fi
photo=$(realpath -- "$1")
cd "$(dirname "$0")/.."
if (($# == 2)); then
  folder=$(realpath -m -- "$2")
  mkdir -p "$folder"
else
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
fi
command -v vips >/dev/null || { echo "open-large-pictures: vips is needed (libvips-tools)" >&2; exit 1; }

side=16384
scaled=$folder/scaled.v
make() {
  local out=$folder/$1
  shift
  [[ -f $out ]] && return
  if [[ ! -f $scaled ]]; then
    local w h
    w=$(vipsheader -f width "$photo")
    h=$(vipsheader -f height "$photo")
    vips resize "$photo" "$folder/resized.v" "$(echo "$side / $w + 0.0001" | bc -l)" \
      --vscale "$(echo "$side / $h + 0.0001" | bc -l)"
    vips crop "$folder/resized.v" "$scaled" 0 0 "$side" "$side"
    rm -f "$folder/resized.v"
  fi
  "$@" "$out"
}
make baseline.jpg sh -c 'vips jpegsave "$0" "$1" --Q 90' "$scaled"
make progressive.jpg sh -c 'vips jpegsave "$0" "$1" --Q 90 --interlace' "$scaled"
make picture.png sh -c 'vips pngsave "$0" "$1" --compression 6' "$scaled"
make lzw.tif sh -c 'vips tiffsave "$0" "$1" --compression lzw' "$scaled"
make 16-bit.png sh -c 'vips cast "$0" "$1.v" ushort --shift && vips pngsave "$1.v" "$1" --bitdepth 16 && rm -f "$1.v"' \
  "$scaled"
rm -f "$scaled"

read -ra builds <<<"${BUILDS:-build}"
[[ ${BUILDS:-build} != build ]] || bash scripts/setup LumaretOpenBench ImageFileCostBench >/dev/null
export WX_LUMARET_DATA_DIR=$PWD LIBGL_ALWAYS_SOFTWARE=1
screen=()
[[ -n ${DISPLAY:-} ]] || screen=(xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset")
seconds() { date +%s.%N; }
echo "machine: $(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
# One program a picture: each starts from the same memory.
for picture in baseline.jpg progressive.jpg picture.png lzw.tif 16-bit.png; do
  echo "== $picture (load $(cut -d' ' -f1-3 /proc/loadavg))"
  start=$(seconds)
  vips copy "$folder/$picture" "$folder/copy.v"
  end=$(seconds)
  rm -f "$folder/copy.v"
  printf 'vips copy: %.2f s\n' "$(echo "$end - $start" | bc -l)"
  for build in "${builds[@]}"; do
    if [[ -x $build/bench/ImageFileCostBench ]]; then
      echo "$build, decoder road alone: $("$build/bench/ImageFileCostBench" "$folder/$picture")"
    fi
    echo "$build: $(WX_LUMARET_DATA_DIR=$build/.. "${screen[@]}" "$build/bench/LumaretOpenBench" "$folder/$picture")"
  done
done
