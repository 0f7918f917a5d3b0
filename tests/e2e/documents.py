"""Scenarios of scenes as documents: a scene opened by its path on the
command line, one saved under a name typed into the window and opened again
from the list, and an edit made with the mouse alone that outlives a kill."""

import math
import os
import signal
import time

import imaging
import scene
import xenv

SLIDE_FRAMES = 130


def wait_for_file(path, timeout=10, check=lambda text: True):
    """The file's text once it exists and check accepts it (bounded)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if check(text):
                return text
        time.sleep(0.05)
    raise xenv.E2EError("%s not written as wanted within %d s" % (path, timeout))


def make_sphere(app, p=(500, 300), sector=5, samples=8):
    """A sphere with the selector, by the mouse alone: hold on empty canvas,
    move into the sector, release."""
    direction = (sector + 0.5) * 360.0 / samples
    app.press(*p)
    app.settle(0.7, 2)
    a = math.radians(direction)
    for r in (40, 80):
        app.move(p[0] + r * math.cos(a), p[1] + r * math.sin(a))
        app.wait_frames(2)
    app.release()
    app.wait_frames(2)


def scene_by_path(ctx):
    app = ctx.app("scene-by-path")
    pieces = os.path.join(app.dir, "pieces")
    os.makedirs(pieces, exist_ok=True)
    path = os.path.join(pieces, "my groove.orbiloom")
    view = scene.View(640, 360, 640.3, 360)
    with open(path, "w") as f:
        f.write(scene.write(view, [scene.Sphere(2, (-200, 0), []),
                                   scene.Sphere(6, (300, 50), [])]))
    app.args = [path]
    app.scene = path
    app.start()
    app.wait_frames(3)
    ctx.check("the window's title names the scene opened by its path",
              app.title() == "my groove \u2014 Orbiloom", app.title())
    saved = app.save_with_key()
    _, spheres = scene.parse(saved)
    ctx.check("the scene given by its path is read and saved there",
              [s.sample_id for s in spheres] == [2, 6], "%d spheres" % len(spheres))
    ctx.check("and orbiloom.dat is left alone", not os.path.exists(
        os.path.join(app.data, "orbiloom.dat")))
    app.terminate()

    # A path that does not exist yet: an empty scene, written there at the first save.
    fresh = os.path.join(pieces, "fresh.orbiloom")
    app.args = [fresh]
    app.scene = fresh
    app.start()
    app.wait_frames(3)
    ctx.check("a scene path that does not exist yet is not made at start",
              not os.path.exists(fresh))
    view, spheres = scene.parse(app.save_with_key())
    ctx.check("it is the empty start scene, written at the first save",
              not spheres and abs(view.scale - 0.3) < 1e-4, "scale %.4f" % view.scale)
    app.terminate()


def save_as_typed(ctx):
    app = ctx.app("save-as-typed")
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), []))
    app.start()
    app.click(640, 700)
    app.wait_frames(SLIDE_FRAMES)
    make_sphere(app)
    app.settle(1.0, 30)  # the new sphere has grown in
    before = app.screenshot()
    app.key("ctrl+shift+s")
    app.wait_frames(3)
    app.xdo("type", "--delay", 30, "my groove")
    app.wait_frames(3)
    shot = app.screenshot()
    ctx.keep_shot(shot, "save-as")
    # The prompt's dark backdrops in the upper middle of the window.
    band = (360, 150, 560, 120)
    diff = imaging.mean_abs_diff(before.crop(*band), shot.crop(*band))
    ctx.check("Ctrl+Shift+S shows the name prompt", diff > 20, "mean difference %.1f" % diff)
    app.key("Return")
    named = os.path.join(app.data, "scenes", "my groove.orbiloom")
    text = wait_for_file(named)
    _, spheres = scene.parse(text)
    ctx.check("Return saves the scene under the typed name in scenes/", len(spheres) == 1,
              "%d spheres" % len(spheres))
    app.wait_frames(3)
    ctx.check("the title names it", app.title() == "my groove \u2014 Orbiloom", app.title())
    app.wait_frames(3)
    after = app.screenshot()
    diff = imaging.mean_abs_diff(before.crop(*band), after.crop(*band))
    ctx.check("and the prompt is gone", diff < 8, "mean difference %.1f" % diff)

    # Ctrl+N: an empty scene; Ctrl+O and Return open the newest, the named one.
    app.key("ctrl+n")
    app.wait_frames(5)
    ctx.check("Ctrl+N starts an untitled scene", app.title() == "untitled 1 \u2014 Orbiloom",
              app.title())
    app.key("ctrl+o")
    app.wait_frames(3)
    app.key("Return")
    app.wait_frames(5)
    ctx.check("Ctrl+O and Return open the newest scene again",
              app.title() == "my groove \u2014 Orbiloom", app.title())
    app.scene = named
    _, spheres = scene.parse(app.save_with_key())
    ctx.check("with its sphere", len(spheres) == 1, "%d spheres" % len(spheres))
    ctx.check("the untitled scene, never edited, left no file",
              not os.path.exists(os.path.join(app.data, "scenes", "untitled 1.orbiloom")))
    app.terminate()


def kill_after_mouse_edit(ctx):
    app = ctx.app("kill-after-mouse-edit")
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), []))
    app.start()
    app.click(640, 700)
    app.wait_frames(SLIDE_FRAMES)
    make_sphere(app)
    made = time.time()
    text = wait_for_file(app.scene, timeout=5, check=lambda t: "<sphere>" in t)
    took = time.time() - made
    ctx.check("a sphere made with the mouse alone is written without a key",
              "<sphere>" in text, "%.2f s after the release" % took)
    ctx.check("within a second", took < 1.0, "%.2f s" % took)
    app.proc.send_signal(signal.SIGKILL)
    app.proc.wait(10)
    app.log.close()
    _, spheres = scene.parse(app.read_scene_text())
    ctx.check("and a kill keeps it", len(spheres) == 1, "%d spheres" % len(spheres))


ALL = [("scene_by_path", scene_by_path), ("save_as_typed", save_as_typed),
       ("kill_after_mouse_edit", kill_after_mouse_edit)]
