#!/usr/bin/env bash
# Installs what the instrument needs (not the test tools), builds, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh -DORBILOOM_TESTS=OFF -DORBILOOM_BENCH=OFF
exec ./build/orbiloom
