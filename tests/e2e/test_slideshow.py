"""A slideshow saver as a user watches it: started full-screen, its pages turn, rest
and show the next pictures in their order, screenshot of the screen after screenshot."""
import time

import pytest

import winedesk
from saverkit import COLOURS, NEAR, InstalledSaver, flat_pictures, picture_options

RUN_SECONDS = 7    # a pause of 1 s and a turn of 6 ticks: about five rests
REST_SHOTS = 3     # a rest lasts a second; a turn takes 150 ms
# At page distance 8 the pages' centres lie 184 pixels either side of the spine of a
# 1024 x 768 screen; the pages' upper halves are looked at, clear of the banner strip.
SPINE_X, LOOK_Y, PAGE_OFFSET, PATCH = 512, 300, 184, 20


@pytest.fixture
def saver(request):
    installed = InstalledSaver("e2e slideshow")
    yield installed
    installed.stop()


def picture_at(shot, x):
    """The number of the picture around (x, LOOK_Y), or None."""
    colour = winedesk.region_mean(shot, x - PATCH // 2, LOOK_Y - PATCH // 2, PATCH, PATCH)
    for number, known in enumerate(COLOURS):
        if all(abs(a - b) <= NEAR for a, b in zip(colour, known)):
            return number
    return None


def test_pages_turn_rest_and_follow_the_picture_order(saver, tmp_path):
    saver.write_package("--shape", "slideshow", "--keep-order", "--pause", "1", "--turn-step", "-30",
                        "--tilt", "0", "--distance", "0", *picture_options(flat_pictures(saver.folder)))
    saver.start("/s")
    saver.wait_window()

    shots = []
    deadline = time.monotonic() + RUN_SECONDS
    while time.monotonic() < deadline:
        shots.append(winedesk.screenshot(tmp_path / f"shot{len(shots):03}.png"))
    assert saver.running()

    views = [(picture_at(shot, SPINE_X - PAGE_OFFSET), picture_at(shot, SPINE_X + PAGE_OFFSET))
             for shot in shots]
    runs = []  # [view, shots in a row]
    for view in views:
        if runs and runs[-1][0] == view:
            runs[-1][1] += 1
        else:
            runs.append([view, 1])
    rests = [view for view, count in runs if count >= REST_SHOTS and None not in view]
    # Resting after turn t: picture 2t - 1 on the left, 2t on the right.
    expected = [((2 * t - 1) % len(COLOURS), 2 * t % len(COLOURS)) for t in range(1, len(rests) + 1)]
    assert len(rests) >= 3, runs
    assert rests == expected, runs
