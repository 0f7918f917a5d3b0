#!/usr/bin/env bash
# End-to-end suite: the real program in a private Xvfb and sound server,
# played with synthetic input. Argument: the build folder holding orbiloom;
# further arguments go to e2e.py (--shots DIR, --only NAME..., --keep).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
py=/usr/bin/python3
[ -x "$py" ] || py=python3
# Every wait inside is bounded; this is the last guard against a hang.
exec timeout -k 10 900 "$py" tests/e2e/e2e.py "$build/orbiloom" "$@"
