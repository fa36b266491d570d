#!/usr/bin/env bash
# Builds the solver of an earlier commit, in a folder of its own, together
# with this tree's reference tool and CPU benchmark driver, so that the two
# builds can be compared side by side.
#
# Usage: tests/reference/build_old.sh COMMIT FOLDER (COMMIT: any name git knows)
# Leaves FOLDER/build/reference_tool and FOLDER/build/src/bench/solve_benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The commit's hash, so that a name that has moved (a branch) is rebuilt.
commit=$(git -C "$root" rev-parse --verify "$1^{commit}")
mkdir -p "$2"
folder=$(cd "$2" && pwd)
mkdir -p "$folder/src" "$folder/wrapper"
if [ "$(cat "$folder/commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$folder/src" && mkdir -p "$folder/src"
  git -C "$root" archive "$commit" | tar -x -C "$folder/src"
  echo "$commit" > "$folder/commit"
fi
cp "$root"/tests/reference/reference_solutions.{h,cpp} "$root"/tests/reference/reference_tool.cpp "$folder/wrapper/"
# This tree's benchmark driver, so that both builds take the same arguments.
cp "$root/bench/solve_benchmark.cpp" "$folder/src/bench/"
cat > "$folder/wrapper/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.18)
project(liquidity_vfi_old LANGUAGES C CXX)
set(LIQ_WITH_OCTAVE OFF CACHE BOOL "" FORCE)
set(LIQ_WITH_CUDA OFF CACHE BOOL "" FORCE)
set(LIQ_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(LIQ_BUILD_BENCH ON CACHE BOOL "" FORCE)
add_subdirectory($folder/src src)
add_executable(reference_tool reference_tool.cpp reference_solutions.cpp)
target_link_libraries(reference_tool PRIVATE liq_test_runLiquidityVfi liq_parameter_structs)
if(TARGET liq_mexhost_test)
  target_link_libraries(reference_tool PRIVATE liq_mexhost_test)
endif()
CMAKE
cmake -S "$folder/wrapper" -B "$folder/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$folder/build" -j "${JOBS:-8}" --target reference_tool solve_benchmark >/dev/null
