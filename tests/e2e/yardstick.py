"""The chain's yardstick: a tiny program that plays a click train exact to the
sample (one click every PERIOD frames at 48 kHz, the k-th on frame
round((k + 1/2) x PERIOD) + 4800) into the sound server for a given time, as
the program under test would. Each click rings until the next one, as the
program's samples do, so a gap cuts into sound. Its recording, judged like the
program's, shows what the sound server and the recorder themselves do to a
rhythm. Given STOP_AT and STOP_MS, the player is stopped (SIGSTOP) STOP_AT
seconds in for STOP_MS milliseconds, as the test stops the program.
Usage: yardstick.py PERIOD_FRAMES SECONDS [STOP_AT STOP_MS] (PULSE_SERVER in
the environment)."""

import array
import math
import os
import signal
import subprocess
import sys
import threading
import time

RATE = 48000


def click(frames):
    """A decaying 880 Hz tone, loud at its first frame, ringing for frames."""
    return [0.4 * math.exp(-i / 9600.0) * math.sin(2 * math.pi * 880 * i / RATE)
            + (0.4 if i == 0 else 0.0) for i in range(frames)]


def train(period, seconds):
    total = int(seconds * RATE)
    out = array.array("h", bytes(2 * total))
    shape = [int(v * 32767) for v in click(int(period) - 1)]
    k = 0
    while True:
        start = int(math.floor((k + 0.5) * period + 0.5)) + 4800
        if start >= total:
            return out
        n = min(len(shape), total - start)
        out[start:start + n] = array.array("h", shape[:n])
        k += 1


def main():
    period, seconds = float(sys.argv[1]), float(sys.argv[2])
    stop_at, stop_ms = (float(sys.argv[3]), float(sys.argv[4])) if len(sys.argv) > 4 else (0, 0)
    data = train(period, seconds).tobytes()
    player = subprocess.Popen(["pacat", "--playback", "--raw", "--format=s16le", "--rate=48000",
                               "--channels=1", "--latency-msec=43"], stdin=subprocess.PIPE)

    def feed():
        player.stdin.write(data)
        player.stdin.close()

    writer = threading.Thread(target=feed)
    writer.start()
    if stop_ms:
        time.sleep(stop_at)
        os.kill(player.pid, signal.SIGSTOP)
        time.sleep(stop_ms / 1000.0)
        os.kill(player.pid, signal.SIGCONT)
    writer.join()
    return player.wait()


if __name__ == "__main__":
    sys.exit(main())
