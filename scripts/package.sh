#!/usr/bin/env bash
# Builds the Debian package orbiloom_VERSION_ARCH.deb: the instrument alone,
# with the hardening flags of a distributed binary and /usr as its prefix, in
# its own build folder (argument, build-package by default), then packed by
# cpack. The tools it needs (dpkg-dev, file) come with ./test.sh's set-up.
# Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
for tool in dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "package: $tool is missing; ./test.sh installs it (or: apt-get install dpkg-dev file)" >&2
    exit 1
  fi
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DORBILOOM_TESTS=OFF -DORBILOOM_BENCH=OFF -DORBILOOM_HARDENING=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/orbiloom_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/orbiloom_*.deb
