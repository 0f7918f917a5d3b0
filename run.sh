#!/usr/bin/env bash
# Installs what is missing, builds, and starts the instrument.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh -DORBILOOM_TESTS=OFF -DORBILOOM_BENCH=OFF
exec ./build/orbiloom
