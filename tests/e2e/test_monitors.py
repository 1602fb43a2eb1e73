"""The full-screen saver on a desk of two monitors (two_monitors.py): every monitor goes
dark, the main scene and the banner stay on the main monitor where a one-monitor desk has
them (the banner's text, which enters past the main monitor's right edge and leaves past
its left one, never shows on a monitor beside it, even on one whose rows reach the
banner's), each other monitor shows a scene of its own (or stays dark when the user chose
so), a mouse move or click on the second monitor ends the saver, and a monitor that comes,
goes or moves while the saver runs is covered as well.

The root window is white, so a monitor the saver leaves uncovered shows, and so does a scene
area where the scene's frames do not: the scenes' places are asked of the system
(desk_probe.exe), and the screen must show the scenes there."""
import itertools
import shutil
import subprocess
import time

import pytest

import two_monitors
import winedesk
from saverkit import COLOURS, NEAR, InstalledSaver, picture_options, settle, two_tone_pictures

BANNER = "Trivolux two-monitor banner"
SHOTS = winedesk.OUT / "e2e-shots"
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
# The banner strip's height: the line height of the default font, as on one monitor.
STRIP_HEIGHTS = range(10, 30)
STRIP_LOOK = 14   # rows of the strip looked at, from the bottom (fits every font above)
TEXT_ENTERED = 80  # pixels of text at the strip's right end after four seconds
# The banner's text has crossed an edge of the main monitor once this many of its pixels lie
# beyond it (more than a gap between its words); it moves 20 pixels a second (slower on a
# busy machine).
CROSSED_PIXELS = 40
CROSSING_TIMEOUT = 120
# On the main monitor in every arrangement (it spans 0 to 1024 or 800 to 1824 of the X
# screen), so that no change of the monitors makes the X server move the pointer.
STEADY_POINTER_X, STEADY_POINTER_Y = 900, 300


TITLE = "e2e monitors"
SETTINGS_KEY = r"HKCU\Software\Marrowind\Made with Lumivox" + "\\" + TITLE


def choose_every_monitor(on):
    winedesk.reg("add", SETTINGS_KEY, "/v", "EveryMonitor", "/t", "REG_DWORD", "/d", "1" if on else "0", "/f")


@pytest.fixture
def saver():
    installed = InstalledSaver("e2e monitors")
    installed.write_package("--title", TITLE, "--banner", BANNER)
    yield installed
    installed.stop()
    winedesk.reg("delete", SETTINGS_KEY, "/f")


def desk_probe(*args):
    code, output = winedesk.run(winedesk.binary("tests/shell/desk_probe.exe"), *args)
    assert code == 0, output
    return output


def rect(text):
    return None if text == "none" else tuple(int(value) for value in text.split(","))


def places():
    """What the system tells: monitors (main first), virtual screen, saver, scenes (main first)."""
    found = {"monitor": [], "scene": []}
    for line in desk_probe("places").splitlines():
        key, value = line.strip().split("=", 1)
        if key in ("monitor", "scene"):
            if value != "none":
                found[key].append(rect(value))
        else:
            found[key] = rect(value)
    return found


def arrange(place, timeout=15.0):
    """Arranges the monitors and waits until Windows lists them so."""
    arrangement = two_monitors.arrange(place)
    deadline = time.monotonic() + timeout
    while (listed := places()["monitor"]) != arrangement.monitors():
        assert time.monotonic() < deadline, f"Windows lists {listed} for {place}"
        two_monitors.probe()
        time.sleep(0.3)
    return arrangement


def white_desk_with_pointer_at(x, y):
    """A white root window, and the pointer at x, y in Windows screen coordinates."""
    subprocess.run(["xsetroot", "-solid", "white"], check=True)
    desk_probe("pointer", x, y)


def assert_dark_with_banner_on_main(shot, arrangement, scene):
    """Checks a screenshot of the running saver; `scene` is its rectangle as Windows has it."""
    main_width, main_height = arrangement.main_size
    strip_height = main_height - scene[3]
    assert scene[:3] == (0, 0, main_width) and strip_height in STRIP_HEIGHTS, scene
    if arrangement.second_x is not None:
        assert winedesk.region_mean(shot, *arrangement.second_area()) == BLACK
    left, _, width, height = arrangement.main_area()
    scene_width, scene_height = scene[2] - scene[0], scene[3] - scene[1]
    # The cube in the middle of the black scene area, as on one monitor.
    middle = winedesk.region_mean(shot, left + scene_width // 2 - 150, scene_height // 2 - 150, 300, 300)
    assert 30 < max(middle) < 200, f"the scene does not show on the main monitor: {middle}"
    assert winedesk.region_mean(shot, left, 0, 200, 200) == BLACK
    strip_top = height - STRIP_LOOK
    text = winedesk.region_max(shot, left + width - TEXT_ENTERED, strip_top, TEXT_ENTERED, STRIP_LOOK)
    assert min(text) > 200, f"no white banner text at the main monitor's bottom right: {text}"
    assert winedesk.region_mean(shot, left, strip_top, width - 200, STRIP_LOOK) == BLACK


@pytest.mark.parametrize("place, ending", [
    ("right-of", ("mousemove_relative", "--", 3, 3)),
    ("left-of", ("mousemove_relative", "--", 3, 3)),
    ("left-of", ("click", 1)),
])
def test_every_monitor_is_dark_while_scene_and_banner_keep_to_the_main_one(saver, tmp_path, place, ending):
    choose_every_monitor(False)
    arrangement = arrange(place)
    second = arrangement.monitors()[1]
    white_desk_with_pointer_at((second[0] + second[2]) // 2, second[3] // 2)
    before = winedesk.screenshot(tmp_path / f"{place}-before.png")
    assert winedesk.region_mean(before, *arrangement.second_area()) == WHITE

    saver.start("/s")
    saver.wait_window()
    settle(4)  # the banner's text enters the strip
    shot = winedesk.screenshot(tmp_path / f"{place}-running.png")
    found = places()
    assert saver.running()
    assert found["saver"] == arrangement.virtual_screen()
    assert len(found["scene"]) == 1, found["scene"]
    assert_dark_with_banner_on_main(shot, arrangement, found["scene"][0])

    winedesk.xdotool(*ending)  # on the second monitor
    assert winedesk.wait_exit(saver.process, timeout=8) is not None, "the saver went on running"
    settle(1)
    after = winedesk.screenshot(tmp_path / f"{place}-after.png")
    assert winedesk.differing_pixels(before, after) == 0, "the desktop is not as it was"


@pytest.mark.parametrize("every_monitor", [False, True])
@pytest.mark.parametrize("start, change", [
    ("off", "right-of"),      # a monitor comes
    ("right-of", "left-of"),  # it moves to negative coordinates
    ("right-of", "off"),      # it goes
])
def test_a_monitor_change_while_running_is_covered_too(saver, tmp_path, start, change, every_monitor):
    choose_every_monitor(every_monitor)
    arrangement = arrange(start)
    white_desk_with_pointer_at(STEADY_POINTER_X - arrangement.main_x, STEADY_POINTER_Y)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    main_scene = places()["scene"][0]

    arrangement = arrange(change)
    # Debian's Wine 8 does not announce an X server's monitor change; Windows does.
    desk_probe("announce")
    settle(3)
    shot = winedesk.screenshot(tmp_path / f"{start}-to-{change}.png")
    found = places()
    assert saver.running()
    assert found["saver"] == arrangement.virtual_screen()
    # The main scene stays; with every monitor on, the second monitor's scene comes, goes
    # or moves with it.
    assert found["scene"] == [main_scene, *(arrangement.monitors()[1:] if every_monitor else [])]
    if not every_monitor:
        assert_dark_with_banner_on_main(shot, arrangement, main_scene)


# Time for the pointer that the X server moved to reach the saver: Wine passes it on within
# some 2 s of the change.
POINTER_MOVED_S = 4


@pytest.mark.parametrize("announced", [False, True])
@pytest.mark.parametrize("start, change, pointer", [
    ("right-of", "off", (1424, 300)),     # the pointer's monitor goes
    ("taller", "right-of", (1324, 900)),  # it gets shorter, and the pointer lay below its new bottom
])
def test_a_pointer_that_a_monitor_change_moves_is_no_users_move(saver, start, change, pointer, announced):
    choose_every_monitor(False)
    arrange(start)
    white_desk_with_pointer_at(*pointer)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    arrangement = arrange(change)
    if announced:
        desk_probe("announce")
    settle(POINTER_MOVED_S)
    found = places()
    assert saver.running(), "the saver took the pointer that the X server moved for the user's move"
    # Announced or not, the move shows the saver the new desk.
    assert found["saver"] == arrangement.virtual_screen()
    assert found["scene"][0][:3] == (0, 0, two_monitors.MAIN[0]), found["scene"]
    # The X server left the pointer at the main monitor's right edge: the user moves it inwards.
    winedesk.xdotool("mousemove_relative", "--", -3, -3)
    assert winedesk.wait_exit(saver.process, timeout=8) is not None, "the user's move did not end the saver"


# Shapes at rest, so that each monitor shows its pictures the right way up; the slideshow's
# pages in the package's order, each monitor from its own place in it.
SHAPES = {
    "cube": ("--shape", "cube", "--spin", "0,0,0", "--distance", "0"),
    "slideshow": ("--shape", "slideshow", "--keep-order", "--pause", "30", "--tilt", "0", "--distance", "0"),
}
PICTURES = {"cube": 6, "slideshow": len(COLOURS)}
LEAST_PICTURE_PIXELS = 400  # of those looked at (every other row and column)
MOST_WHITE_BELOW_STRIP = 0  # a second monitor has no banner


def pictures_on(shot, area):
    """Which pictures show in `area` (x, y, width, height) of a screenshot: their numbers,
    and where their coloured upper halves and their white lower halves lie."""
    found = winedesk.colour_places(shot, *area, [*COLOURS, WHITE], NEAR)
    *pictures, white = found
    shown = {number for number, (count, _, _) in enumerate(pictures) if count >= LEAST_PICTURE_PIXELS}
    return shown, pictures, white


def front_face(pictures, white, shown):
    """(left, top, right, bottom) of a cube at rest's front face, from pictures_on()."""
    left, top, _, _ = pictures[min(shown)][2]
    _, _, right, bottom = white[2]
    return left, top, right, bottom


def assert_upright_pictures(shot, area, shape):
    shown, pictures, white = pictures_on(shot, area)
    assert shown, f"no picture shows in {area}"
    coloured_y = sum(pictures[n][1] * pictures[n][0] for n in shown) / sum(pictures[n][0] for n in shown)
    assert white[0] >= LEAST_PICTURE_PIXELS and coloured_y < white[1], f"pictures upside down in {area}"
    if shape == "cube":
        # The front face is square on every monitor, a portrait one included: each scene's
        # projection is its own monitor's.
        left, top, right, bottom = front_face(pictures, white, shown)
        ratio = (right - left) / (bottom - top)
        assert 0.8 < ratio < 1.25, f"the front face is {right - left}x{bottom - top} in {area}"
    return shown


def start_with_banner(saver, place, shape, shot_name):
    """The full-screen saver showing `shape` and the banner on the desk `place`, once the
    banner's text has come in: the arrangement, a screenshot (saved as `shot_name`) and the
    places of the windows."""
    saver.write_package("--title", TITLE, "--banner", BANNER, *SHAPES[shape],
                        *picture_options(two_tone_pictures(saver.folder, PICTURES[shape])))
    arrangement = arrange(place)
    white_desk_with_pointer_at(STEADY_POINTER_X - arrangement.main_x, STEADY_POINTER_Y)
    saver.start("/s")
    saver.wait_window()
    settle(4)  # the banner's text enters the strip
    SHOTS.mkdir(parents=True, exist_ok=True)
    shot = winedesk.screenshot(SHOTS / shot_name)
    found = places()
    assert saver.running()
    return arrangement, shot, found


@pytest.mark.parametrize("shape", sorted(SHAPES))
@pytest.mark.parametrize("place", ["right-of", "left-of", "taller"])
def test_every_monitor_shows_a_scene_of_its_own(saver, place, shape):
    arrangement, shot, found = start_with_banner(saver, place, shape, f"monitors-{place}-{shape}.png")
    main_scene, second_scene = found["scene"]
    second = arrangement.monitors()[1]
    assert second_scene == second, "the second monitor's scene does not fill it"

    left, _, width, height = arrangement.main_area()
    strip_height = height - main_scene[3]
    assert main_scene[:3] == (0, 0, width) and strip_height in STRIP_HEIGHTS, main_scene
    on_main = assert_upright_pictures(shot, (left, 0, width, main_scene[3]), shape)
    on_second = assert_upright_pictures(shot, arrangement.second_area(), shape)
    if shape == "slideshow":
        assert not on_main & on_second, f"both monitors show pictures {on_main & on_second}"

    text = winedesk.region_max(shot, left + width - TEXT_ENTERED, height - STRIP_LOOK, TEXT_ENTERED, STRIP_LOOK)
    assert min(text) > 200, f"no white banner text at the main monitor's bottom right: {text}"
    second_x, _, second_width, second_height = arrangement.second_area()
    bottom = winedesk.region_max(shot, second_x, second_height - STRIP_LOOK, second_width, STRIP_LOOK)
    assert max(bottom) < 100, f"something bright at the second monitor's bottom: {bottom}"
    if shape == "cube" and second_height > height:
        # Beside the main monitor's strip the taller monitor shows the black around its cube:
        # the banner's text does not run on over it.
        beside = winedesk.region_max(shot, second_x, height - STRIP_LOOK, second_width, STRIP_LOOK)
        assert max(beside) < 100, f"the banner runs on onto the second monitor: {beside}"

    # The pointer moved onto the second monitor's scene ends the saver, as anywhere.
    winedesk.xdotool("mousemove", second_x + second_width // 2, second_height // 2)
    assert winedesk.wait_exit(saver.process, timeout=8) is not None, "the saver went on running"


CENTRE_SLACK = 8  # pixels between the middle of the cube's front face and of its scene


def assert_cube_in_the_middle(shot, area):
    """The cube at rest lies in the middle of `area` (x, y, width, height) of a screenshot."""
    shown, pictures, white = pictures_on(shot, area)
    assert shown, f"no picture shows in {area}"
    left, top, right, bottom = front_face(pictures, white, shown)
    x, y, width, height = area
    off = ((left + right) / 2 - (x + width / 2), (top + bottom) / 2 - (y + height / 2))
    assert max(map(abs, off)) <= CENTRE_SLACK, f"the cube lies at {left},{top}-{right},{bottom} in {area}"


@pytest.mark.parametrize("every_monitor", [False, True])
def test_the_main_scene_and_the_banner_move_to_the_monitor_that_becomes_the_main_one(saver, every_monitor):
    choose_every_monitor(every_monitor)
    saver.write_package("--title", TITLE, "--banner", BANNER, *SHAPES["cube"],
                        *picture_options(two_tone_pictures(saver.folder, PICTURES["cube"])))
    arrange("right-of")
    white_desk_with_pointer_at(STEADY_POINTER_X, STEADY_POINTER_Y)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    SHOTS.mkdir(parents=True, exist_ok=True)
    # The 800x600 monitor becomes the main one, then the 1024x768 one again.
    for place in ("second primary", "right-of"):
        arrangement = change_monitors(place)
        settle(3)
        name = f"monitors-main-{arrangement.main_size[0]}{'-every' if every_monitor else ''}.png"
        shot = winedesk.screenshot(SHOTS / name)
        found = places()
        assert saver.running(), f"the saver ended as the monitors became {place}"
        assert found["saver"] == arrangement.virtual_screen()
        main, *others = arrangement.monitors()
        main_scene = found["scene"][0]
        strip_height = main[3] - main_scene[3]
        assert main_scene[:3] == main[:3] and strip_height in STRIP_HEIGHTS, (main_scene, main)
        assert found["scene"][1:] == (others if every_monitor else [])
        left, _, width, height = arrangement.main_area()
        assert_cube_in_the_middle(shot, (left, 0, width, main_scene[3]))
        assert winedesk.lit_columns(shot, left, height - strip_height, width, strip_height), \
            f"no banner text in the main monitor's strip ({name})"
        second = arrangement.second_area()
        if every_monitor:
            assert_cube_in_the_middle(shot, second)
        else:
            assert winedesk.region_max(shot, *second) == BLACK, f"something shows on the other monitor ({name})"
        second_x, _, second_width, second_height = second
        bottom = winedesk.region_max(shot, second_x, second_height - STRIP_LOOK, second_width, STRIP_LOOK)
        assert max(bottom) < 100, f"something bright at the other monitor's bottom: {bottom} ({name})"


# Monitor changes in the runs that look for leaks. The cube's other scenes draw the main
# scene's lists; a slideshow's make textures and lists of their own in the main scene's
# rendering context, which must go with their monitor: 512x512 pictures make that 3 MiB of
# textures a scene.
CHANGES = {"cube": 100, "slideshow": 20}
LEAK_PICTURE_EDGE = 512
LEAK_PACKAGES = {"cube": ("--shape", "cube", "--clones", "2"), "slideshow": SHAPES["slideshow"]}
# A handle leaked on each change is 100 more. Wine 8 here kept the count to the handle over
# 100 changes (50 or 51 before and after, six runs); the slack leaves room for a handle the
# system opens in passing.
LEAK_SLACK_HANDLES = 8
LEAK_SLACK_KIB = 16 * 1024


def resources():
    """What the running saver's process holds (desk_probe resources)."""
    return {key: int(value) for key, value in
            (line.strip().split("=", 1) for line in desk_probe("resources").splitlines())}


def change_monitors(place):
    arrangement = arrange(place)
    desk_probe("announce")  # see test_a_monitor_change_while_running_is_covered_too
    return arrangement


def wait_for_scenes(monitors, timeout=10.0):
    """Waits until the saver shows a scene on each of `monitors` (main first); returns them."""
    deadline = time.monotonic() + timeout
    while True:
        scenes = places()["scene"]
        main_ok = len(scenes) == len(monitors) and scenes and scenes[0][:3] == monitors[0][:3]
        if main_ok and scenes[1:] == monitors[1:]:
            return scenes
        assert time.monotonic() < deadline, f"scenes {scenes} for monitors {monitors}: {places()}"
        time.sleep(0.3)


@pytest.mark.parametrize("shape", sorted(CHANGES))
def test_scenes_come_go_and_move_with_their_monitors_and_nothing_is_left(saver, shape):
    saver.write_package("--title", TITLE, "--banner", BANNER, *LEAK_PACKAGES[shape],
                        *picture_options(two_tone_pictures(saver.folder, PICTURES[shape], LEAK_PICTURE_EDGE)))
    arrangement = arrange("off")
    white_desk_with_pointer_at(STEADY_POINTER_X, STEADY_POINTER_Y)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    wait_for_scenes(arrangement.monitors())
    # Comes, takes another size, goes, comes again; the main monitor keeps its place in the
    # X screen, so that the X server leaves the pointer where Windows has it.
    for place in ("right-of", "taller", "off", "right-of"):
        wait_for_scenes(change_monitors(place).monitors())
    before = resources()
    for change in range(CHANGES[shape]):
        wait_for_scenes(change_monitors("off" if change % 2 == 0 else "right-of").monitors())
    settle(2)  # a scene made last has its first frame
    after = resources()
    print(f"after {CHANGES[shape]} monitor changes: before {before}, after {after}")
    assert saver.running()
    assert after["threads"] == before["threads"], (before, after)
    assert after["windows"] == before["windows"], (before, after)
    assert after["handles"] <= before["handles"] + LEAK_SLACK_HANDLES, (before, after)
    assert after["memory"] <= before["memory"] + LEAK_SLACK_KIB, (before, after)


TURNING_LOOK_S = 24  # long enough for the second monitor to turn past its first pages twice


def test_each_monitor_turns_on_to_pictures_of_its_own(saver):
    """The second monitor's scene reloads its pages after every pause in the main scene's
    rendering context, into textures and lists of its own: it goes on to new pictures, and
    never shows one that the main monitor shows at the same time."""
    options = list(SHAPES["slideshow"])
    options[options.index("--pause") + 1] = "1"
    saver.write_package("--title", TITLE, *options,
                        *picture_options(two_tone_pictures(saver.folder, PICTURES["slideshow"])))
    arrangement = arrange("right-of")
    white_desk_with_pointer_at(STEADY_POINTER_X - arrangement.main_x, STEADY_POINTER_Y)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    left, _, width, _ = arrangement.main_area()
    main_height = places()["scene"][0][3]
    first, seen = None, set()
    deadline = time.monotonic() + TURNING_LOOK_S
    while time.monotonic() < deadline:
        shot = winedesk.screenshot(SHOTS / "monitors-turning-slideshow.png")
        on_main, _, _ = pictures_on(shot, (left, 0, width, main_height))
        on_second, _, _ = pictures_on(shot, arrangement.second_area())
        assert on_second, "the second monitor shows no picture"
        assert not on_main & on_second, f"both monitors show pictures {on_main & on_second}"
        first = on_second if first is None else first
        seen |= on_second
        time.sleep(1)
    assert saver.running()
    assert len(seen - first) >= 2, f"the second monitor showed {sorted(seen)}, from {sorted(first)} on"


def banner_columns(shot, arrangement, strip_height):
    """The lit columns of the main monitor's banner strip, as x positions in the screenshot."""
    left, _, width, height = arrangement.main_area()
    return winedesk.lit_columns(shot, left, height - strip_height, width, strip_height)


def wait_for_banner(tmp_path, name, arrangement, strip_height, condition):
    """Screenshots of the running saver until the banner's lit columns meet `condition`;
    returns the last screenshot and its columns."""
    deadline = time.monotonic() + CROSSING_TIMEOUT
    for round in itertools.count():
        shot = winedesk.screenshot(tmp_path / f"{name}-{round}.png")
        columns = banner_columns(shot, arrangement, strip_height)
        if columns and condition(columns):
            return shot, columns
        assert time.monotonic() < deadline, f"the banner never got there: columns {columns[:1]}..{columns[-1:]}"
        settle(1)


@pytest.mark.parametrize("place", ["taller", "taller left-of"])
def test_the_banner_text_never_shows_beyond_the_main_monitors_edges(saver, tmp_path, place):
    SHOTS.mkdir(exist_ok=True)
    # The taller monitor's rows reach below the main monitor's, so the banner's rows lie on
    # it too: text drawn past the main monitor's edge would stay there.
    choose_every_monitor(False)
    arrangement = arrange(place)
    second = arrangement.monitors()[1]
    white_desk_with_pointer_at((second[0] + second[2]) // 2, second[3] // 2)
    saver.start("/s")
    saver.wait_window()
    strip_height = two_monitors.MAIN[1] - places()["scene"][0][3]
    main_left, _, main_width, _ = arrangement.main_area()

    # The whole text has come in over the right edge.
    shot, columns = wait_for_banner(tmp_path, f"{place}-in", arrangement, strip_height,
                                    lambda lit: lit[-1] < main_left + main_width - CROSSED_PIXELS)
    width = columns[-1] - columns[0] + 1
    if arrangement.second_left < 0:
        # ... and part of it has gone out over the left one.
        shot, columns = wait_for_banner(tmp_path, f"{place}-out", arrangement, strip_height,
                                        lambda lit: lit[-1] - main_left + 1 <= width - CROSSED_PIXELS)
    assert saver.running()
    shutil.copy(shot, SHOTS / f"banner-{place.replace(' ', '-')}.png")
    assert winedesk.region_max(shot, *arrangement.second_area()) == BLACK, "the banner shows on the second monitor"

