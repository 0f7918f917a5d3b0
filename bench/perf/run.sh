#!/usr/bin/env bash
# Frame rate, CPU use and memory of the running program under a private Xvfb.
# Argument: the build folder holding orbiloom; further arguments go to
# measure.py (--seconds N, --runs N, --rounds N, --only-yardstick, --no-yardstick).
# The yardsticks are compiled from ../shared/bench beside the main checkout.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" bench/perf/measure.py "$build/orbiloom" "$@"
