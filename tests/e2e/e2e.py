#!/usr/bin/python3
"""End-to-end suite: the real program in a real X window, played with
synthetic mouse and keyboard input, checked by what a musician sees, hears
and keeps. Usage: e2e.py BINARY [--shots DIR] [--only NAME ...]"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

# No bytecode caches left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
import xenv  # noqa: E402


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        note = ("  (" + detail + ")") if detail else ""
        print("%s  %s%s" % ("PASS" if ok else "FAIL", name, note), flush=True)
        return ok


def main():
    # Ended from outside (a time limit): still stop the servers and programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("e2e: ended by SIGTERM"))
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--shots", help="also write the zoom-level screenshots here (PNG)")
    parser.add_argument("--only", nargs="*", help="run only these scenarios")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    if not os.access(binary, os.X_OK):
        print("e2e: no program at %s (build it first)" % binary)
        print("e2e: 0 passed, 1 failed")
        return 1

    work = tempfile.mkdtemp(prefix="orbiloom-e2e-")
    results = Results()
    started = time.time()
    try:
        with xenv.Servers(work) as servers:
            if servers.sound_error:
                results.check("sound server", False, servers.sound_error)
            ctx = scenarios.Context(binary, work, servers.xserver, servers.swapcount,
                                    servers.sound, results, args.shots)
            for name, run in scenarios.ALL + scenarios.OPEN:
                if args.only and name not in args.only:
                    continue
                if not args.only and (name, run) in scenarios.OPEN:
                    continue
                if name in ("sound", "undo") and servers.sound is None:
                    continue
                print("--- %s" % name, flush=True)
                t0 = time.time()
                try:
                    run(ctx)
                except Exception as e:  # a scenario that breaks off counts as one failure
                    results.check("%s: ran to the end" % name, False,
                                  "%s: %s" % (type(e).__name__, e))
                    traceback.print_exc()
                finally:
                    ctx.end_apps()
                print("    (%.1f s)" % (time.time() - t0), flush=True)
    except xenv.E2EError as e:
        results.check("test environment", False, str(e))
    finally:
        if results.failed or args.keep:
            print("e2e: work folder kept for inspection: %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("e2e: %d passed, %d failed (%.0f s)" % (results.passed, results.failed,
                                                  time.time() - started))
    return 1 if results.failed or results.passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
