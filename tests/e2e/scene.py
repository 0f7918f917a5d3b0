"""Reading and writing the program's scene file as the checks need it: the
view anchors, and every sphere with its elements. The file has no single
root element, so it is wrapped in one before parsing."""

import math
import xml.etree.ElementTree as ET

SPHERE_RADIUS = 300.0
BALL_STEP = 40.0


class View:
    def __init__(self, cx, cy, lx, ly):
        self.center = (cx, cy)
        self.left = (lx, ly)

    @property
    def scale(self):
        return math.hypot(self.left[0] - self.center[0], self.left[1] - self.center[1])

    def to_world(self, wx, wy):
        """Window pixels to world units: (window - center) / |left - center|."""
        s = self.scale
        return ((wx - self.center[0]) / s, (wy - self.center[1]) / s)

    def to_window(self, x, y):
        s = self.scale
        return (self.center[0] + x * s, self.center[1] + y * s)


class Element:
    def __init__(self, started, ball_end, slider):
        self.started = started
        self.ball_end = ball_end
        self.slider = slider


class Sphere:
    def __init__(self, sample_id, center, elements):
        self.sample_id = sample_id
        self.center = center
        self.elements = elements


def _num(node, name, cast=float):
    child = node.find(name)
    return cast(child.text) if child is not None and child.text else cast(0)


def _started(text):
    """A phase origin: whole milliseconds, or between them for a ball on a tempo's grid."""
    value = float(text)
    return int(value) if value.is_integer() else value


def parse(text):
    """(View, [Sphere]) from the file's text."""
    root = ET.fromstring("<scene>" + text + "</scene>")
    tv = root.find("tView")
    view = View(_num(tv, "centerx"), _num(tv, "centery"), _num(tv, "leftx"), _num(tv, "lefty"))
    spheres = []
    for s in root.findall("sphere"):
        elements = [Element(_num(e, "started", _started), (_num(e, "ballEndX"), _num(e, "ballEndY")),
                            _num(e, "sliderPercent")) for e in s.findall("element")]
        spheres.append(Sphere(_num(s, "sampleId", int), (_num(s, "centerX"), _num(s, "centerY")),
                              elements))
    return view, spheres


def ball_distance(sphere, element):
    """Track length beyond the rim, in world units."""
    dx = element.ball_end[0] - sphere.center[0]
    dy = element.ball_end[1] - sphere.center[1]
    return math.hypot(dx, dy) - SPHERE_RADIUS


def write(view, spheres):
    """The text of a scene file, in the program's own printed form."""
    def g(v):
        return "%g" % v
    lines = ["<tView>",
             "    <centerx>%s</centerx>" % g(view.center[0]),
             "    <centery>%s</centery>" % g(view.center[1]),
             "    <leftx>%s</leftx>" % g(view.left[0]),
             "    <lefty>%s</lefty>" % g(view.left[1]),
             "</tView>"]
    for s in spheres:
        lines += ["<sphere>", "    <sampleId>%d</sampleId>" % s.sample_id,
                  "    <centerX>%s</centerX>" % g(s.center[0]),
                  "    <centerY>%s</centerY>" % g(s.center[1])]
        for e in s.elements:
            lines += ["    <element>", "        <started>%s</started>" % e.started,
                      "        <ballEndX>%s</ballEndX>" % g(e.ball_end[0]),
                      "        <ballEndY>%s</ballEndY>" % g(e.ball_end[1]),
                      "        <sliderPercent>%s</sliderPercent>" % g(e.slider),
                      "    </element>"]
        lines.append("</sphere>")
    return "\n".join(lines) + "\n"


def element_at(center, angle_deg, distance, slider):
    """An element whose track ends `distance` world units beyond the rim."""
    a = math.radians(angle_deg)
    r = SPHERE_RADIUS + distance
    return Element(0, (center[0] + r * math.cos(a), center[1] + r * math.sin(a)), slider)


def polar_point(angle_deg, radius):
    """A world point at a distance from the origin, in a direction."""
    a = math.radians(angle_deg)
    return (radius * math.cos(a), radius * math.sin(a))
