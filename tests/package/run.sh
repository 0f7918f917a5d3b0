#!/usr/bin/env bash
# The Debian package from end to end: builds it (scripts/package.sh into
# BUILD/package), checks it with lintian and hardening-check, installs it
# (dpkg -i when root and no orbiloom package is installed yet, else, or with
# ORBILOOM_PACKAGE_UNPACK=1, unpacked into a throw-away root), checks the menu
# entry, metainfo, the scene type's MIME package and icons, renders a scene with the installed program from a
# temporary XDG_DATA_HOME, runs it under X until it saves its scene into a
# folder it makes itself, checks that every library its window opened comes
# with the package's dependencies and that nothing was written under the
# prefix, and removes it again (also when the run is interrupted).
# Argument: the build folder (build by default). Without a display it runs
# itself under xvfb-run. Ends with "package: N passed, M failed".
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
cd "$(dirname "$0")/../.."
repo=$(pwd)
build=${1:-build}
work=$(mktemp -d /tmp/orbiloom-package-XXXXXX)
log=$work/log
passed=0
failed=0

pass() { echo "PASS  $1"; passed=$((passed + 1)); }
fail() { echo "FAIL  $1 (log: $log)"; failed=$((failed + 1)); }
# check NAME COMMAND...: the command's output goes to the log.
check() {
  local name=$1
  shift
  echo "--- $name: $*" >>"$log"
  if "$@" >>"$log" 2>&1; then pass "$name"; else fail "$name"; fi
}
finish() {
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
# A run that is interrupted (Ctrl-C, a time limit) still ends the program it
# started and removes the package it installed, so that the machine is left as
# it was and the next run installs with dpkg again.
gui_pid=""
remove_package=0
leave() {
  if [ -n "$gui_pid" ]; then kill -TERM "$gui_pid" 2>/dev/null; fi
  if [ "$remove_package" = 1 ]; then dpkg -r orbiloom >>"$log" 2>&1; fi
}
trap leave EXIT
trap 'exit 130' INT TERM

# --- the package ---------------------------------------------------------------
deb=$(scripts/package.sh "$build/package" 2>>"$log" | tail -n 1)
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^project(Orbiloom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ ! -f "$deb" ]; then
  fail "cpack -G DEB builds the package"
  finish
fi
check "the package is orbiloom_${version}_${arch}.deb" \
  test "$(basename "$deb")" = "orbiloom_${version}_${arch}.deb"
depends=$(dpkg-deb -f "$deb" Depends)
check "its dependencies come from the binary ($depends)" \
  grep -q 'libsdl2-2.0-0.*libsndfile1\|libsndfile1.*libsdl2-2.0-0' <<<"$depends"
check "lintian reports no error" lintian --fail-on error "$deb"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Control-flow integrity is not asked of the binary here: Debian 12's C start
# files (Scrt1.o, crti.o) carry no CET mark, so the linker leaves it off the
# binary whatever we compile with. Stack clash protection reads "unknown"
# where no frame needs probes, which passes.
check "hardening-check: stack protector, FORTIFY_SOURCE, PIE, RELRO, now" \
  hardening-check --nocfprotection "$unpacked/usr/bin/orbiloom"

# --- installing ----------------------------------------------------------------
installed_by_dpkg=0
if [ -z "${ORBILOOM_PACKAGE_UNPACK:-}" ] && [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${Status}' orbiloom 2>/dev/null | grep -q 'ok installed'; then
  # Also a failed dpkg -i may leave the package unpacked.
  remove_package=1
  for try in 1 2 3 4 5; do
    if dpkg -i "$deb" >>"$log" 2>&1; then installed_by_dpkg=1; break; fi
    sleep $((try * 2))  # another dpkg may hold the lock
  done
  if [ $installed_by_dpkg = 1 ]; then pass "dpkg -i installs it"; else fail "dpkg -i installs it"; fi
  prefix=/usr
else
  prefix=$unpacked/usr
  echo "--- installed into the throw-away root $unpacked" >>"$log"
fi
bin=$prefix/bin/orbiloom
if [ ! -x "$bin" ]; then finish; fi

check "desktop-file-validate accepts the menu entry" \
  desktop-file-validate "$prefix/share/applications/org.orbiloom.Orbiloom.desktop"
check "appstreamcli validate accepts the metainfo" \
  appstreamcli validate --no-net "$prefix/share/metainfo/org.orbiloom.Orbiloom.metainfo.xml"
# The scene type: a shared-mime-info package that the desktop's database
# takes without a complaint and that maps *.orbiloom to it, a menu entry that
# declares it and hands the file over, and metainfo that says so.
mime_package=$prefix/share/mime/packages/org.orbiloom.Orbiloom.xml
check "xmllint accepts the scene type's MIME package" xmllint --noout "$mime_package"
mime_database_takes_it() {
  local db=$work/mime
  mkdir -p "$db/packages" && cp "$mime_package" "$db/packages/" || return 1
  update-mime-database "$db" >"$db/says" 2>&1 || return 1
  cat "$db/says"
  ! grep -qiE 'error|warning|unknown|invalid' "$db/says" &&
    grep -qx 'application/x-orbiloom-scene' "$db/types" &&
    grep -qE '^[0-9]+:application/x-orbiloom-scene:\*\.orbiloom$' "$db/globs2"
}
check "update-mime-database takes it: *.orbiloom is application/x-orbiloom-scene" \
  mime_database_takes_it
entry=$prefix/share/applications/org.orbiloom.Orbiloom.desktop
check "the menu entry declares the scene type" \
  grep -qx 'MimeType=application/x-orbiloom-scene;' "$entry"
check "and runs the program on the file it is given" grep -qx 'Exec=orbiloom %f' "$entry"
check "the metainfo provides the scene type" \
  grep -q '<mediatype>application/x-orbiloom-scene</mediatype>' \
  "$prefix/share/metainfo/org.orbiloom.Orbiloom.metainfo.xml"
check "hicolor icons of every size, drawn square" python3 - "$prefix/share/icons/hicolor" <<'PY'
import os, struct, sys
for size in (16, 24, 32, 48, 64, 128, 256, 512):
    path = os.path.join(sys.argv[1], "%dx%d" % (size, size), "apps", "org.orbiloom.Orbiloom.png")
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    assert struct.unpack(">II", head[16:24]) == (size, size), (path, head[16:24])
PY
check "the man page is in place" test -s "$prefix/share/man/man1/orbiloom.1.gz"

# From here on nothing may appear or change under the prefix.
marker=$work/marker
touch "$marker"
sleep 1
written_under_prefix() {
  local places=("$prefix/share/orbiloom")
  # Under /usr only the program's own neighbourhood is looked at: the rest of
  # the system may change through no doing of ours.
  if [ "$installed_by_dpkg" = 1 ]; then places+=("$prefix/bin"); else places=("$prefix"); fi
  find "${places[@]}" -maxdepth 4 -newer "$marker" -print -o -cnewer "$marker" -print | sort -u
}

# --- rendering from a temporary XDG_DATA_HOME ----------------------------------
# A sphere of shipped sample 5, and one of sample 8 that only the musician's
# folder holds: both must sound, so both folders are found.
render_home=$work/render-xdg
mkdir -p "$render_home/orbiloom/sfx" "$work/home"
PYTHONPATH=$repo/tests/e2e python3 - "$render_home/orbiloom" <<'PY'
import math, os, struct, sys
import scene
folder = sys.argv[1]
view = scene.View(640, 360, 640.3, 360)
for sample, name in ((5, "shipped.dat"), (8, "musician.dat")):
    with open(os.path.join(folder, name), "w") as f:
        f.write(scene.write(view, [scene.Sphere(sample, (0, 0),
                                                [scene.element_at((0, 0), 0, 80, 0.5)])]))
# 8.wav: half a second of 440 Hz, 16-bit mono at 48 kHz.
rate, n = 48000, 24000
data = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / rate)))
                for i in range(n))
with open(os.path.join(folder, "sfx", "8.wav"), "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) +
            b"data" + struct.pack("<I", len(data)) + data)
PY
sounds() {
  python3 - "$1" <<'PY'
import struct, sys
raw = open(sys.argv[1], "rb").read()
at, data = 12, b""
while at + 8 <= len(raw):
    kind, size = raw[at:at + 4], struct.unpack("<I", raw[at + 4:at + 8])[0]
    if kind == b"data":
        data = raw[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
values = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
peak = max((abs(v) for v in values), default=0)
rms = (sum(v * v for v in values) / max(1, len(values))) ** 0.5
print("peak %.4f rms %.5f over %d values" % (peak, rms, len(values)))
sys.exit(0 if peak > 0.01 and rms > 0.001 else 1)
PY
}
for name in shipped musician; do
  out=$work/render-$name.wav
  env -u ORBILOOM_USER_FOLDER XDG_DATA_HOME="$render_home" HOME="$work/home" \
    "$bin" --render "$render_home/orbiloom/$name.dat" --seconds 3 "$out" >>"$log" 2>&1
  what="a shipped sample"
  if [ $name = musician ]; then what="a sample in the musician's folder"; fi
  check "the installed --render of a scene of $what sounds" sounds "$out"
done

# --- the window, saving into a folder made at the first start ------------------
gui_home=$work/gui-xdg
play_until_saved() {
  env -u ORBILOOM_USER_FOLDER XDG_DATA_HOME="$gui_home" HOME="$work/home" SDL_AUDIODRIVER=dummy \
    "$bin" >"$work/gui.log" 2>&1 &
  local pid=$! shown=0
  gui_pid=$pid
  for _ in $(seq 1 600); do
    if ! kill -0 $pid 2>/dev/null; then break; fi
    if xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.1
  done
  sleep 2  # a few frames with the help picture up
  cp "/proc/$pid/maps" "$work/maps" 2>/dev/null
  kill -TERM $pid 2>/dev/null
  local status=0
  wait $pid || status=$?
  gui_pid=""
  echo "window shown: $shown, exit status: $status"
  [ $shown = 1 ] && [ $status = 0 ]
}
check "the installed program opens its window and ends on SIGTERM" play_until_saved
cat "$work/gui.log" >>"$log"

# Every shared library the window had mapped, the GL driver too (SDL opens it
# only at run time, so the binary does not name it), must come from a package
# that the dependencies pull in: else the package installs on a machine where
# the window cannot open.
libraries_come_with_it() {
  local names closure lib owner missing=0
  names=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep .)
  closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $names 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u)
  for lib in $(grep -o '/[^ ]*\.so[.0-9]*$' "$work/maps" | sort -u); do
    # Debian 12 registers its base libraries under /lib, which maps show as /usr/lib.
    owner=$(dpkg -S "$lib" 2>/dev/null | head -n 1)
    [ -n "$owner" ] || owner=$(dpkg -S "${lib#/usr}" 2>/dev/null | head -n 1)
    owner=${owner%%[:,]*}
    if [ -z "$owner" ] || ! grep -qx "$owner" <<<"$closure"; then
      echo "not pulled in by the dependencies: $lib (${owner:-in no package})"
      missing=1
    fi
  done
  [ -s "$work/maps" ] && [ $missing = 0 ]
}
check "every library the window opens comes with the dependencies" libraries_come_with_it
check "the scene lands in \$XDG_DATA_HOME/orbiloom" test -s "$gui_home/orbiloom/orbiloom.dat"
check "and the window settings beside it" test -s "$gui_home/orbiloom/window.xml"
written=$(written_under_prefix)
echo "--- written under the prefix: ${written:-nothing}" >>"$log"
check "nothing is written under the prefix" test -z "$written"

# --- removing ------------------------------------------------------------------
if [ "$installed_by_dpkg" = 1 ]; then
  remove_package=0
  check "dpkg -r removes it" dpkg -r orbiloom
  check "the binary is gone" test ! -e /usr/bin/orbiloom
  check "the musician's folder stays" test -s "$gui_home/orbiloom/orbiloom.dat"
fi
rm -rf "$unpacked"
if [ "$failed" -eq 0 ]; then rm -rf "$work"; fi
finish
