#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Window tests
# run under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh -DORBILOOM_TESTS=ON -DORBILOOM_BENCH=ON

run_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x720x24" "$@"; fi
}

status=0
run_display ctest --test-dir build --output-on-failure -j2 || status=1
if [ -x scripts/fuzz-smoke.sh ]; then ./scripts/fuzz-smoke.sh || status=1; fi
if [ -x tests/e2e/run.sh ]; then run_display tests/e2e/run.sh build || status=1; fi
if [ -x tests/package/run.sh ]; then run_display tests/package/run.sh build || status=1; fi
exit $status
