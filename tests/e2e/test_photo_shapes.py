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


def dated_photo(path, colours, date):
    """A 4:3 photo in a gradient of `colours`, with the EXIF date taken `date`
    ("YYYY:MM:DD HH:MM:SS"), or none."""
    subprocess.run(["convert", "-size", "1200x900", f"gradient:{colours}", "-quality", "95", str(path)],
                   check=True)
    if date:
        subprocess.run(["exiftool", "-q", "-overwrite_original", f"-EXIF:DateTimeOriginal={date}", str(path)],
                       check=True)
    return path


def luminances(shot, x, y, w, h):
    raw = subprocess.run(["convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray",
                          "-depth", "8", "gray:-"], check=True, stdout=subprocess.PIPE).stdout
    return sorted(raw)


def contrast(values):
    """The contrast ratio of the brightest to the darkest few pixels of a strip, as a
    person reads text on its ground: a caption's strokes are a few in a hundred of its
    pixels, so the extremes are taken from the outer half percent."""
    def relative(v):
        c = v / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    ink, ground = values[int(0.995 * (len(values) - 1))], values[int(0.005 * (len(values) - 1))]
    return (relative(ink) + 0.05) / (relative(ground) + 0.05)


def page_boxes(shot):
    """The two pages' (left, top, right, bottom): the lit book's halves."""
    width, height = screen_size()
    book = winedesk.lit_box(shot, 0, 0, width, height, threshold=8)
    assert book, "no book on the screen"
    left, top, right, bottom = book
    middle = (left + right) // 2
    return (left, top, middle, bottom), (middle, top, right, bottom)


def caption_strip(shot, page):
    """The luminances of a page's lowest seventh, where a caption goes, kept clear of the
    page's slanting sides."""
    left, top, right, bottom = page
    inset, height = (right - left) // 30, (bottom - top) // 7
    return luminances(shot, left + inset, bottom - height, right - left - 2 * inset, height - 2)


def test_the_date_taken_shows_legibly_on_light_and_dark_photos_and_none_without_one(saver):
    light = dated_photo(saver.folder / "light.jpg", "#ffffff-#c8dcff", "2025:07:14 09:30:00")
    dark = dated_photo(saver.folder / "dark.jpg", "#101028-#000000", "2024:12:31 23:59:00")
    undated = dated_photo(saver.folder / "undated.jpg", "#406080-#204060", None)
    width, height = screen_size()
    pages = None
    for pair in ((light, dark), (undated, undated)):
        shot = show(saver, ["--shape", "slideshow", "--keep-order", "--pause", "60", "--caption", "date",
                            *picture_options(list(pair) * 4)], f"caption-{pair[0].stem}-{width}x{height}")
        # The light page shows the whole book; the dark one's lowest rows may be black.
        pages = pages or page_boxes(shot)
        for number, page in enumerate(pages):
            seen = contrast(caption_strip(shot, page))
            if pair[0] is undated:
                assert seen < 2, f"a photo without a date taken shows a caption on page {number} ({seen:.1f})"
            else:
                assert seen >= 4.5, f"the caption on page {number} is not legible ({seen:.1f})"
