#!/usr/bin/env bash
# make fuzz: builds the libFuzzer harnesses of fuzz/ with clang, in a build folder of their own
# (FUZZ_BUILD_DIR, default build-fuzz), and runs each for FUZZ_SECONDS seconds (default 60),
# JOBS at a time, from its seed corpus and regression inputs. Inputs that reach new code
# are kept in <build>/corpus/<target>, never in the tree. A crash, a leak, a hang, a memory
# blow-up or a failed oracle is a finding: the input is written to <build>/findings/<target>/,
# the other targets still run, and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}

# FUZZ_CXX: another clang++ than the first of clang++-14 and clang++ on PATH.
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ] || ! command -v "$cxx" >/dev/null; then
  echo "make fuzz: no clang++ found; the harnesses need clang and libFuzzer" \
    "(Debian: clang libfuzzer-14-dev libclang-rt-14-dev, see scripts/install-deps.sh)" >&2
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
  2>"$probe/log"; then
  cat "$probe/log" >&2
  echo "make fuzz: $cxx cannot link libFuzzer with ASan and UBSan" \
    "(Debian: libfuzzer-14-dev libclang-rt-14-dev, see scripts/install-deps.sh)" >&2
  exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DTOLVAR_FUZZ=ON ${CMAKE_FLAGS:-}
cmake --build "$build" -j "$jobs"

# fuzz_one HARNESS: runs one harness for FUZZ_SECONDS; its verdict goes to findings/result.
fuzz_one() {
  local harness=$1 target=${1##*/fuzz_}
  local corpus=$build/corpus/$target findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  local seeds=(fuzz/corpus/"$target")
  [ -d fuzz/regressions/"$target" ] && seeds+=(fuzz/regressions/"$target")
  # -timeout: one input taking 10 s is a hang; -rss_limit_mb: a memory blow-up.
  if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}" \
    >"$findings/log" 2>&1; then
    sed -n "s/^stat::number_of_executed_units: *\([0-9]*\)/fuzz_$target: \1 inputs, no finding/p" \
      "$findings/log" >"$findings/result"
  else
    echo "FINDING" >"$findings/result"
  fi
}

# The harnesses run JOBS at a time, each on a core of its own: a harness is one process.
harnesses=()
for harness in "$build"/fuzz/fuzz_*; do
  [ -f "$harness" ] && [ -x "$harness" ] || continue
  harnesses+=("$harness")
done
echo "== ${#harnesses[@]} harnesses for ${seconds} s each, $jobs at a time"
running=0
for harness in "${harnesses[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  rm -f "$build/findings/${harness##*/fuzz_}/result"
  fuzz_one "$harness" &
  running=$((running + 1))
done
wait

failed=()
for harness in "${harnesses[@]}"; do
  target=${harness##*/fuzz_}
  findings=$build/findings/$target
  result=$(cat "$findings/result" 2>/dev/null || echo FINDING)
  if [ "$result" = FINDING ]; then
    tail -n 60 "$findings/log"
    echo "fuzz_$target: FINDING, input in $findings/ (log: $findings/log)"
    failed+=("$target")
  else
    echo "$result"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "make fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "make fuzz: no findings"
