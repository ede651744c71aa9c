#!/usr/bin/env bash
# Starts every benchmark program once on a tiny picture with a short run, each
# under a time limit: a benchmark that hangs, fails or waits on a dialog fails
# this check. Run by CTest under the virtual X server, as the gui tests.
#   short-run-every-bench.sh SECONDS IMAGE_OPEN_BENCH PROGRAM...
# IMAGE_OPEN_BENCH (the ImageOpenBench program) makes the tiny pictures.
set -uo pipefail
limit=$1
maker=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# The tiny pictures: ImageOpenBench writes a 1 x 1 PNG and a 640 x 480 JPEG.
"$maker" make "$scratch" </dev/null || { echo "FAILED: ImageOpenBench make"; exit 1; }
picture=$scratch/open-640x480.jpg
[[ -f $picture ]] || { echo "FAILED: ImageOpenBench made no tiny picture"; exit 1; }
export LUMARET_BENCH_PHOTO=$picture
# Benchmarks with a minimum time of their own keep to one short round too.
export LUMARET_BENCH_SHORT_RUN=1

for program in "$@"; do
  name=$(basename "$program")
  case $name in
    ImageOpenBench) args=(open "$picture" 2) ;;
    ImageProjectRoadBench) args=(stages "$picture" 1) ;;
    ImageWizardBench | LumaretWindowBench | LumaretOpenBench) args=("$picture") ;;
    UpdateCheckStartBench) args=("$picture" off) ;;
    LumaretStartBench) args=("$picture" --runs 1 --settle 500) ;;
    # Google Benchmark programs: each benchmark a single short round.
    *) args=(--benchmark_min_time=0.001) ;;
  esac
  echo "== $name ${args[*]}"
  start=$(date +%s)
  # No standard input: a program that would wait on it ends at once.
  timeout --kill-after=10 "$limit" "$program" "${args[@]}" </dev/null >"$scratch/$name.log" 2>&1
  status=$?
  sed 's/^/   /' "$scratch/$name.log" | tail -n 40
  if ((status != 0)); then
    if ((status == 124 || status == 137)); then
      echo "FAILED: $name did not end within $limit s"
    else
      echo "FAILED: $name exited with status $status"
    fi
    failed=1
  else
    echo "-- $name ended by itself in $(($(date +%s) - start)) s"
  fi
done
exit $failed
