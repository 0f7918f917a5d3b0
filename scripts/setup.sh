#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those that are missing),
# then configures and builds into build/. The tools for the tests, benchmarks,
# fuzz run and end-to-end suite come in only when the arguments leave tests or
# benchmarks on (both are on by default), so ./run.sh installs just what the
# instrument needs.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and running the instrument needs.
RUN_PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libx11-dev libgl1-mesa-dev libgl1-mesa-dri
  libsndfile1-dev libsoxr-dev libpugixml-dev libstb-dev libfreetype-dev
  libjack-jackd2-dev ableton-link-dev
)
# What testing adds: the test and benchmark libraries, the fonts the text tests
# and the data generator read, clang and its sanitizer runtime for the fuzz run,
# the private X and sound servers and X tools of the end-to-end suite, and
# what building and checking the Debian package takes.
TEST_PACKAGES=(
  fonts-dejavu-core
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils evilwm pulseaudio pulseaudio-utils sox
  x11-apps python3
  jackd2 iproute2
  dpkg-dev file lintian devscripts desktop-file-utils appstream shared-mime-info
)

is_off() {
  case "${1^^}" in OFF | 0 | FALSE | NO | N) return 0 ;; *) return 1 ;; esac
}
tests=ON
bench=ON
for arg in "$@"; do
  case "$arg" in
    -DORBILOOM_TESTS=* | -DORBILOOM_TESTS:*=*) tests=${arg#*=} ;;
    -DORBILOOM_BENCH=* | -DORBILOOM_BENCH:*=*) bench=${arg#*=} ;;
  esac
done
PACKAGES=("${RUN_PACKAGES[@]}")
if ! is_off "$tests" || ! is_off "$bench"; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update
  # jackd2 asks whether to raise the realtime limits; the tests run their own
  # servers without realtime scheduling, so the answer is no and no prompt shows.
  if command -v debconf-set-selections >/dev/null; then
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
