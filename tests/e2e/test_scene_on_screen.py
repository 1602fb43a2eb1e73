"""The scene on the screen a person sees: screenshots of the whole X screen show each
shape's pictures and the slideshow's pages, full-screen and in a preview, and the preview's
scene goes where its host window goes."""
import pytest

import winedesk
from saverkit import COLOURS, NEAR, InstalledSaver, flat_pictures, picture_options, settle

SCREEN = (1024, 768)
PREVIEW = (152, 112)
# The least share of an area that the pictures must cover: enough that no stray pixel
# of a similar colour counts, little enough for a small shape in a corner of a preview.
FULL_SCREEN_SHARE, PREVIEW_SHARE = 0.01, 0.05
PREVIEW_SECONDS = 3  # at each of the preview's two places

SHAPES = {
    "panel": ("--shape", "panel"),
    "pyramid": ("--shape", "pyramid"),
    "cube": ("--shape", "cube"),
    "slideshow": ("--shape", "slideshow", "--keep-order", "--pause", "30", "--tilt", "0"),
}
PICTURES = {"panel": 2, "pyramid": 5, "cube": 6, "slideshow": len(COLOURS)}


@pytest.fixture(params=sorted(SHAPES))
def saver(request):
    shape = request.param
    installed = InstalledSaver(f"e2e screen {shape}")
    # Shapes at rest in the middle: the faces turned to the viewer are known to show.
    installed.write_package(*SHAPES[shape], "--spin", "0,0,0", "--distance", "0",
                            *picture_options(flat_pictures(installed.folder, PICTURES[shape])))
    installed.shape = shape
    yield installed
    installed.stop()


def picture_pixels(shot, x, y, width, height):
    return sum(winedesk.colour_counts(shot, x, y, width, height, COLOURS, NEAR))


def test_full_screen_shows_the_pictures(saver, tmp_path):
    saver.start("/s")
    saver.wait_window()
    settle(3)
    shot = winedesk.screenshot(tmp_path / f"{saver.shape}-full-screen.png")
    assert saver.running()
    width, height = SCREEN
    assert picture_pixels(shot, 0, 0, width, height) > FULL_SCREEN_SHARE * width * height
    assert winedesk.region_mean(shot, 0, 0, 100, 100) == (0, 0, 0), "the screen around the scene is not black"


def read_value(process, key):
    """Reads preview_host's lines up to the one of `key`; returns its value."""
    for line in process.stdout:
        name, _, value = line.decode().strip().partition("=")
        if name == key:
            return value
    raise AssertionError(f"preview_host ended without {key}")


def place(text):
    return tuple(int(value) for value in text.split(","))


def test_the_preview_shows_the_pictures_and_follows_its_host_window(saver, tmp_path):
    host = winedesk.start(winedesk.binary("tests/shell/preview_host.exe"), saver.scr, *PREVIEW, PREVIEW_SECONDS)
    try:
        shots = {}
        for key in ("place", "moved"):
            where = place(read_value(host, key))
            settle(PREVIEW_SECONDS - 1)
            shots[where] = winedesk.screenshot(tmp_path / f"{saver.shape}-preview-{key}.png")
        assert read_value(host, "saver_ended") == "yes"
    finally:
        winedesk.stop(host)
    (first, first_shot), (moved, moved_shot) = shots.items()
    least = PREVIEW_SHARE * PREVIEW[0] * PREVIEW[1]
    assert picture_pixels(first_shot, *first, *PREVIEW) > least
    assert picture_pixels(moved_shot, *moved, *PREVIEW) > least
    assert picture_pixels(moved_shot, *first, *PREVIEW) == 0, "the scene stayed behind"
