#!/usr/bin/env bash
# Set-up for a fresh Debian machine: installs what is missing, then builds the
# game and its data file and plays (build.sh play), or builds everything and
# runs every test (build.sh test). Extra: build.sh asan runs the tests under
# the address and undefined-behaviour sanitizers; build.sh bench prints the
# bench figures.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config qt6-base-dev libsqlcipher-dev sqlcipher libgtest-dev libsodium-dev
          xvfb xauth fonts-liberation fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)
mode=${1:-play}
# The test and sanitizer builds refuse any warning; playing and the bench
# only show them.
case "$mode" in
  play|bench) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBM_WARNINGS_AS_ERRORS=OFF) ;;
  test) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBM_WARNINGS_AS_ERRORS=ON) ;;
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DBM_SANITIZE=ON -DBM_WARNINGS_AS_ERRORS=ON) ;;
  *) echo "usage: $0 [play|test|asan|bench]" >&2; exit 2 ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B "$dir" "${flags[@]}" >/dev/null
case "$mode" in
  # Playing needs the game, its data file and the online server it talks to:
  # the tests and the bench wait for the modes that use them.
  play) cmake --build "$dir" -j"$jobs" --target brindlemoor gamedata brindlemoor-server ;;
  *) cmake --build "$dir" -j"$jobs" ;;
esac
if [ "$mode" = bench ]; then cmake --build "$dir" -j"$jobs" --target bmbench; fi

case "$mode" in
  play) exec "$dir/brindlemoor" ;;
  test|asan) cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" ;;
  bench) QT_QPA_PLATFORM=offscreen exec "$dir/bmbench" ;;
esac
