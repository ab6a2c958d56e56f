#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), and runs every test (the validation suite's full sweep on the optimised
# build only); runs the tests of what runs audio again on the optimised build.
# Concurrency tests run again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long it took, and the processor time its programs used (on a loaded
# machine the clock says little; the processor time over the cores gives the stage's time there).
stage_start=$SECONDS
stage_cpu=0
stage_times=$(mktemp)
trap 'rm -f "$stage_times"' EXIT
stage_took() {
  # The times builtin must run in this shell: a subshell counts no children of its own.
  times >"$stage_times"
  local cpu
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } }
    END { printf "%d", s }' "$stage_times")
  echo "test.sh: $1 took $((SECONDS - stage_start)) s, $((cpu - stage_cpu)) processor s" \
    "(total $SECONDS s)"
  stage_start=$SECONDS
  stage_cpu=$cpu
}

bash scripts/install-deps.sh
# The sanitizers name a report's frames through llvm-symbolizer, and the suppressions match those
# names: a stage must not pass or fail by chance of whether the machine has one. Stop here when it
# is missing or does not work, and point every sanitizer at the one found.
symbolizer=$(bash scripts/check-symbolizer.sh)
export ASAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_SYMBOLIZER_PATH=$symbolizer
# The code stays formatted with .clang-format (scripts/format.sh formats it).
bash scripts/format.sh --check
stage_took "installing and the format check"

jobs=$(nproc)
# The sanitizer builds (the ci and tsan presets) compile with Clang, whose unoptimised builds take
# well under half of GCC's time (the ThreadSanitizer build about three quarters of GCC's, measured
# side by side); the optimised pass compiles with GCC, so every library and the tests of what runs
# audio are compiled by both. Clang's ThreadSanitizer runtime is linked by cmake/Tovik.cmake so
# that the tests that count allocations keep their own allocation functions.
# A clean build keeps line tables only for its debug information (what sanitizer reports need).
# The sanitizer build compiles the product's sources file by file, as the README's own builds do
# (the main command's included), so a source that compiles only beside others, which include what
# it forgot, fails there; the targets that compile alike share one precompiled header of the
# common standard headers. The test programs' sources compile in batches of 32 there, and then
# each alone for its syntax (scripts/sources-alone.py): with Clang unoptimised, a test source
# spends about as long generating code for what gtest and the headers under test inline as it
# spends parsing them, and a batch generates that code once; a library source is mostly its
# headers, which a second parse would pay again. The optimised and ThreadSanitizer passes compile
# each target's sources in batches of 32 (cmake/Tovik.cmake: the headers are parsed once per batch,
# not once per file), the same sources the sanitizer build compiled alone; GCC's precompiled
# headers do not pay with batches this large (making one costs more than a target's few batches
# save in loading it).
# Measured on two busy cores, and left as they are:
# - The product's sources optimised (-O1) in the sanitizer build: each compiles about 30% longer
#   (some 700 processor seconds over the library), while its tests spend little of their time in
#   the product's code (the scripting entry under 5%: starting instrumented processes and loading
#   libraries; the editor's about a third, decoding images and their alpha masks at the top).
# - The product's sources in batches there, each checked alone for its syntax: a check costs
#   about 60% of a whole unoptimised compile, so the checks alone would cost more than the
#   file-by-file compiles with the shared precompiled header.
# - The test sources' checks without the sanitizer flags: Clang refuses a precompiled header made
#   with other sanitizers, and without one a check parses gtest again (three times as long).
#   A larger precompiled header would hide the very includes that the checks look for.
# - The checks beside the build or the tests at the lowest priority: both keep the two cores busy
#   (the build's jobs without a gap), so the checks did a seventh of their work there and ran
#   after them all the same.
line_tables=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
clean_build=(-DTOVIK_UNITY=ON "${line_tables[@]}")
# The test programs add AddressSanitizer defaults of their own
# (tests/support/SanitizerDefaults.cpp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake --preset ci -DTOVIK_BUILD_BENCH=OFF -DTOVIK_PCH=ON -DTOVIK_UNITY_TESTS=ON \
  "${line_tables[@]}" >/dev/null
cmake --build --preset ci -j "$jobs"
stage_took "the sanitizer build"
python3 scripts/sources-alone.py build/ci --jobs "$jobs" --under tests
stage_took "the test sources alone"
# A failed entry runs once more after the first run's report, which stays in the log: a fault
# fails twice. No test may need a fast machine (tests/support/UnhurriedRuns.h): one that fails
# once only is a fault to mend, not a known flake.
# The sanitizers need a memory layout that some kernels' address randomisation breaks.
if ! bash scripts/without-aslr.sh ctest --preset ci -j "$jobs"; then
  echo "Running the failed entries once more:"
  bash scripts/without-aslr.sh ctest --preset ci --rerun-failed --output-on-failure
fi
stage_took "the sanitizer tests"

# The build the product ships (the release preset, which the README's main command builds file by
# file and this pass in batches, as above), with warnings as errors: every library and program
# compiles there, and the tests of what runs audio (the audio path, the plug-in, the host program
# and the validation suite) run once more, so faults and warnings that only optimisation brings
# out cannot land there; the tests' own code compiles without optimisation. The GUI and skin
# tests run under the sanitizers only, and the validation suite's full sweep runs here only.
# The benchmarks compile here only, over the library this pass builds anyway (they never run in
# the tests).
release_targets=(tovik_libraries tovik tovik-host tovik-host-screen tovik_core_tests
  tovik_serialization_tests
  tovik_math_tests tovik_datamodel_info_tests tovik_datamodel_capture_tests tovik_audio_dsp_tests
  tovik_products_wah_tests tovik_audio_plugin_tests tovik_audio_pluginhost_tests
  tovik_products_wahplugin_tests
  tovik_platform_aax_tests tovik_ext_aax_tests tovik_apps_tovik-host_tests tovik_validation_tests
  tovik_test_gain_plugin tovik_benchmarks)
release_tests='^(core|serialization|math|datamodel/(info|capture)|audio/(dsp|plugin|pluginhost)'
release_tests+='|products/(wah|wahplugin)|platform/aax|ext/aax|apps/.*|validation/.*)$'
cmake --preset release -DTOVIK_WERROR=ON -DTOVIK_BUILD_BENCH=ON -DTOVIK_OPTIMISE_TESTS=OFF \
  "${clean_build[@]}" >/dev/null
cmake --build --preset release -j "$jobs" --target "${release_targets[@]}"
stage_took "the optimised build"
# The benchmarks build only here, in batches: their sources are compiled alone for their syntax
# too, with the batch's flags (scripts/sources-alone.py; each program's first source is alone in
# its batch already).
python3 scripts/sources-alone.py build/release --jobs "$jobs" --under bench
stage_took "the benchmark sources alone"
ctest --preset release -j "$jobs" -R "$release_tests"
stage_took "the optimised tests"

if [ "${TOVIK_SKIP_TSAN:-0}" != 1 ]; then
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cmake --preset tsan "${clean_build[@]}" >/dev/null
  # Only the executables that hold concurrency tests are built a second time (with the skin
  # reader's XML parser module and the LoadURL action's HTTP transport module, which those that
  # read skins or make requests find beside them).
  cmake --build --preset tsan -j "$jobs" --target tovik-xml tovik_core_tests tovik_math_tests \
    tovik_datamodel_capture_tests tovik_audio_plugin_tests tovik_audio_pluginsettings_tests \
    tovik_audio_pluginhost_tests tovik_platform_vst_tests tovik_platform_system_tests tovik_platform_win_tests \
    tovik_graphics_drawing_tests tovik_appengine_workermodel_tests tovik_gui_tests \
    tovik-net tovik_appengine_actions_tests tovik_datamodel_wrappers_tests \
    tovik_audio_plugingui_tests tovik_validation_tests tovik_scripting_threads_tests \
    tovik_products_wahplugin_editor_tests tovik_audio_pluginhost_endtoend_tests \
    tovik-host tovik_apps_tovik-host_tests
  stage_took "the ThreadSanitizer build"
  bash scripts/without-aslr.sh ctest --preset tsan -j "$jobs"
  stage_took "the ThreadSanitizer tests"
fi
