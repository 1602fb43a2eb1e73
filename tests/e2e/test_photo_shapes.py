"""Photos as people take them, on the screen a person sees: landscape and portrait photos,
each holding a circle, made into a cube and a slideshow with the writer's defaults, shown
full-screen. Fitted to their squares, every circle is round on the screen; stretched, it is
an oval. Each file of this test runs on a desk of the size its CTest entry gives."""
import subprocess

import pytest

import winedesk
from saverkit import InstalledSaver, picture_options, settle

# (width, height) of phone and camera photos: 4:3, 3:2, 3:4, 9:16.
PHOTO_SHAPES = {"4x3": (1200, 900), "3x2": (1200, 800), "3x4": (900, 1200), "9x16": (720, 1280)}
FITTED_MODES = ["blur", "mat", "crop"]
CIRCLE_SHARE = 0.6  # of the photo's shorter side
ROUND = 0.05  # a circle's width and height on the screen lie this close to each other
# The shortest photo shape's squeeze, well outside ROUND: a stretched circle is plainly an oval.
OVAL = 0.2


def circle_photo(path, size):
    """A photo of `size` with a bright red circle in its middle over a blue-grey gradient,
    whose colours a blurred, darkened copy of it never reaches."""
    width, height = size
    radius = CIRCLE_SHARE * min(width, height) / 2
    cx, cy = width / 2, height / 2
    subprocess.run(["convert", "-size", f"{width}x{height}", "gradient:#203040-#8090a0",
                    "-fill", "rgb(255,0,0)", "-draw", f"circle {cx},{cy} {cx + radius},{cy}",
                    "-quality", "95", str(path)], check=True)
    return path


def red_box(raw, width, x, y, w, h):
    """The bounding box (left, top, right, bottom) of the bright red pixels in the rectangle
    of a raw RGB screenshot `width` pixels wide, or None."""
    rows, columns = [], []
    for row in range(y, y + h):
        start = 3 * (row * width + x)
        line = raw[start:start + 3 * w]
        red = [k for k in range(w) if line[3 * k] > 170 and line[3 * k + 1] < 90 and line[3 * k + 2] < 90]
        if red:
            rows.append(row)
            columns += (red[0], red[-1])
    if not rows:
        return None
    return (x + min(columns), rows[0], x + max(columns), rows[-1])


def circle_aspects(shot, areas):
    """Width over height of the red circle in each area (x, y, w, h) of the screenshot."""
    width = int(subprocess.run(["identify", "-format", "%w", str(shot)], check=True,
                               stdout=subprocess.PIPE).stdout)
    raw = subprocess.run(["convert", str(shot), "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    aspects = []
    for area in areas:
        box = red_box(raw, width, *area)
        assert box, f"no circle in {area}"
        left, top, right, bottom = box
        aspects.append((right - left + 1) / (bottom - top + 1))
    return aspects


def screen_size():
    out = winedesk.xdotool("getdisplaygeometry").strip().split()
    return int(out[0]), int(out[1])


SHOTS = winedesk.OUT / "e2e-shots"


def show(saver, options, label):
    """A root screenshot, left in build/out/e2e-shots/photo-LABEL.png, of the saver
    showing the package that `options` make."""
    saver.write_package(*options)
    saver.start("/s")
    saver.wait_window()
    settle(3)
    SHOTS.mkdir(exist_ok=True)
    shot = winedesk.screenshot(SHOTS / f"photo-{label}.png")
    assert saver.running()
    saver.stop()
    return shot


@pytest.fixture
def saver():
    installed = InstalledSaver("e2e photo shapes")
    yield installed
    installed.stop()


def fit_options(mode):
    return ["--fit", mode]


def check(aspects, mode):
    for aspect in aspects:
        if mode == "stretch":
            assert abs(aspect - 1) > OVAL, f"a stretched circle shows round ({aspect:.3f})"
        else:
            assert abs(aspect - 1) <= ROUND, f"the circle is an oval under {mode} ({aspect:.3f})"


@pytest.mark.parametrize("mode", FITTED_MODES + ["stretch"])
@pytest.mark.parametrize("shape", sorted(PHOTO_SHAPES))
def test_a_cube_face_seen_square_on_shows_the_circle_round(saver, mode, shape):
    photo = circle_photo(saver.folder / f"{shape}.jpg", PHOTO_SHAPES[shape])
    width, height = screen_size()
    shot = show(saver, ["--shape", "cube", "--spin", "0,0,0", *fit_options(mode),
                        *picture_options([photo] * 6)], f"cube-{mode}-{shape}-{width}x{height}")
    check(circle_aspects(shot, [(0, 0, width, height)]), mode)


@pytest.mark.parametrize("mode", FITTED_MODES + ["stretch"])
def test_the_pages_at_rest_show_every_circle_round(saver, mode):
    # A landscape and a portrait shape on each pass, taking turns on the pages.
    width, height = screen_size()
    for pair in (("4x3", "9x16"), ("3x2", "3x4")):
        photos = [circle_photo(saver.folder / f"{shape}.jpg", PHOTO_SHAPES[shape]) for shape in pair]
        shot = show(saver, ["--shape", "slideshow", "--keep-order", "--pause", "60", *fit_options(mode),
                            *picture_options(photos * 4)],
                    f"slideshow-{mode}-{'-'.join(pair)}-{width}x{height}")
        halves = [(0, 0, width // 2, height), (width // 2, 0, width - width // 2, height)]
        check(circle_aspects(shot, halves), mode)
