"""The full-screen saver at a scale of 150% (144 dots an inch) on the desk of two monitors
(two_monitors.py, the second one right of the main one): each scene window covers its
monitor's pixels, all of them, and draws its cube in the middle of it; the banner strip is
as tall as the system's larger line, and only the main monitor has it. A saver that the
system took for unaware of the scale would be given a screen of two thirds the size, and
would cover only that much of it.

Wine takes the scale from the user's LogPixels when a program starts, so the saver started
after the setting has it."""
import pytest

import winedesk
from saverkit import COLOURS, NEAR, WHITE
from test_monitors import TEXT_ENTERED, assert_upright_pictures, desk_probe, start_with_banner
from test_monitors import saver  # noqa: F401 (the fixture, found by pytest in this module)

DPI = 144
USER_DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
LEAST_LINE = 21  # pixels: Wine's default font at 144 dots an inch (16 at 96)
CENTRE_SLACK = 6  # pixels between the cube's front face's middle and its monitor's


@pytest.fixture
def scaled_desk():
    """The user's scale at 144 dots an inch, as the system reports it to a program started now."""
    winedesk.reg("add", USER_DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(DPI), "/f")
    screen = dict(line.strip().split("=", 1) for line in desk_probe("screen").splitlines())
    yield int(screen["dpi"]), int(screen["line"])
    winedesk.reg("delete", USER_DESKTOP_KEY, "/v", "LogPixels", "/f")


def front_face(shot, area):
    """(left, top, right, bottom) of the cube's front face in `area`: its first picture's
    coloured upper half and the white lower half below it."""
    *pictures, white = winedesk.colour_places(shot, *area, [*COLOURS, WHITE], NEAR)
    shown = [number for number, (count, _, _) in enumerate(pictures) if count]
    left, top, _, _ = pictures[min(shown)][2]
    _, _, right, bottom = white[2]
    return left, top, right, bottom


def assert_in_the_middle(shot, area):
    left, top, right, bottom = front_face(shot, area)
    x, y, width, height = area
    off = ((left + right) / 2 - (x + width / 2), (top + bottom) / 2 - (y + height / 2))
    assert max(map(abs, off)) <= CENTRE_SLACK, f"the cube lies {off} off the middle of {area}"


def test_each_scene_covers_its_monitor_at_150_percent(saver, scaled_desk):
    dpi, line = scaled_desk
    assert dpi == DPI and line >= LEAST_LINE, scaled_desk
    arrangement, shot, found = start_with_banner(saver, "right-of", "cube", f"monitors-dpi{DPI}-cube.png")

    # The saver covers the virtual screen, each scene its monitor, the main one down to the
    # strip, which is one line of the scaled font.
    main, second = arrangement.monitors()
    assert found["saver"] == arrangement.virtual_screen()
    assert found["scene"] == [(*main[:3], main[3] - line), second], found["scene"]

    main_area = (*arrangement.main_area()[:3], main[3] - line)
    for area in (main_area, arrangement.second_area()):
        assert_upright_pictures(shot, area, "cube")
        assert_in_the_middle(shot, area)

    left, _, width, height = arrangement.main_area()
    text = winedesk.region_max(shot, left + width - TEXT_ENTERED, height - line, TEXT_ENTERED, line)
    assert min(text) > 200, f"no white banner text at the main monitor's bottom right: {text}"
    second_x, _, second_width, second_height = arrangement.second_area()
    bottom = winedesk.region_max(shot, second_x, second_height - line, second_width, line)
    assert max(bottom) < 100, f"something bright at the second monitor's bottom: {bottom}"

    winedesk.xdotool("mousemove", second_x + second_width // 2, second_height // 2)
    assert winedesk.wait_exit(saver.process, timeout=8) is not None, "the saver went on running"
