"""The saver as a user meets it: started by the system in its modes, the scene on a black
screen with the banner scrolling along the bottom, closed by the mouse or a key, opening the link
of the last function key as it ends, and the preview inside a host window."""
import subprocess
import time

import pytest

import winedesk
from saverkit import InstalledSaver, settle

BANNER = "Trivolux end-to-end banner text"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


@pytest.fixture
def saver(request):
    installed = InstalledSaver(request.node.name.split("[")[0].replace("test_", "e2e "))
    yield installed
    installed.stop()


def key_values(output):
    """The key=value lines of a helper program's output."""
    return dict(line.split("=", 1) for line in output.splitlines() if "=" in line)


def set_secure(value):
    winedesk.reg("add", DESKTOP_KEY, "/v", "ScreenSaverIsSecure", "/t", "REG_SZ", "/d", value, "/f")


def test_full_screen_shows_the_scene_on_black_with_the_banner_entering_at_the_bottom_right(saver, tmp_path):
    saver.write_package("--banner", BANNER)
    saver.start("/s")
    saver.wait_window()
    settle(4)  # about twenty banner ticks: the text has entered by some 80 pixels
    shot = winedesk.screenshot(tmp_path / "banner.png")
    assert saver.running()
    # The cube spins in the middle, its faces the package's generated pictures.
    assert max(winedesk.region_mean(shot, 362, 234, 300, 300)) > 30, "the scene shows no pictures"
    assert winedesk.region_mean(shot, 0, 0, 200, 200) == (0, 0, 0)
    strip = winedesk.region_max(shot, 1024 - 80, 768 - 14, 80, 14)
    assert min(strip) > 200, f"no white banner text at the bottom right: {strip}"
    assert winedesk.region_mean(shot, 0, 768 - 14, 800, 14) == (0, 0, 0)


def test_the_strip_right_of_the_moving_banner_stays_black(saver, tmp_path):
    # A short text, so that its end enters within the first seconds; two capitals of the
    # default font are far narrower than TEXT_WIDTH_BOUND.
    TEXT_WIDTH_BOUND = 40
    saver.write_package("--banner", "HH")
    saver.start("/s")
    saver.wait_window()
    deadline = time.monotonic() + 30
    while True:
        shot = winedesk.screenshot(tmp_path / "short-banner.png")
        lit = winedesk.lit_columns(shot, 0, 768 - 14, 1024, 14)
        if lit and lit[0] < 1024 - 3 * TEXT_WIDTH_BOUND or time.monotonic() > deadline:
            break
        settle(0.5)
    assert saver.running()
    assert lit and lit[0] < 1024 - 3 * TEXT_WIDTH_BOUND, f"the banner has not moved in: {lit}"
    trail = [x for x in lit if x >= lit[0] + TEXT_WIDTH_BOUND]
    assert trail == [], f"banner text at {lit[0]}, lit columns behind it: {trail}"


def test_the_banner_does_not_paint_over_a_window_above_the_saver(saver, tmp_path):
    # A white window over the strip's right end, shown above the saver without taking the
    # focus; in twelve seconds the text has come in under it and out on its left.
    ABOVE = (874, 700, 1024, 768)
    saver.write_package("--banner", BANNER)
    saver.start("/s")
    saver.wait_window()
    above = winedesk.start(winedesk.binary("tests/shell/desk_probe.exe"), "above", *ABOVE)
    try:
        settle(12)
        shot = winedesk.screenshot(tmp_path / "window-above.png")
        assert saver.running() and above.poll() is None
        left, top, right, bottom = ABOVE
        assert winedesk.region_min(shot, left, top, right - left, bottom - top) == (255, 255, 255), \
            "the banner painted over the window above the saver"
        assert winedesk.lit_columns(shot, 0, 768 - 14, left, 14), "no banner text left of the window"
    finally:
        winedesk.stop(above)


@pytest.mark.parametrize("action, closes", [
    (("mousemove_relative", "--", 2, 2), False),  # 4 pixels of travel: still resting
    (("mousemove_relative", "--", 3, 3), True),
    (("key", "space"), True),
    (("key", "F5"), True),
    (("click", 1), True),
])
def test_closing_rules(saver, action, closes):
    saver.write_package()
    winedesk.xdotool("mousemove", 500, 400)
    saver.start("/s")
    saver.wait_window()
    settle(2)
    winedesk.xdotool(*action)
    ended = winedesk.wait_exit(saver.process, timeout=8 if closes else 3)
    assert (ended is not None) == closes


def claim_frame_size(package, width, height):
    """Makes every picture stream of a package claim `width` x `height` pixels in its frame
    header, as a damaged copy might: the decoder fills in what the data lacks."""
    data = bytearray(package.read_bytes())
    at = data.find(b"\xff\xc0")
    while at >= 0:
        data[at + 5:at + 9] = bytes([height >> 8, height & 0xFF, width >> 8, width & 0xFF])
        at = data.find(b"\xff\xc0", at + 9)
    package.write_bytes(bytes(data))


def picture_files():
    """The decoded-picture files the scene may leave in the temp or the Windows folder."""
    drive = winedesk.DRIVE_C
    return [*drive.glob("users/*/**/QV[TR]*.TMP"), *drive.glob("windows/QV[TR]*.TMP")]


def seconds_to_end_on_a_key(saver):
    """Starts the saver, presses a key half a second after its window shows, and returns
    the seconds from the key to the end of the process."""
    saver.start("/s")
    saver.wait_window()
    settle(0.5)
    assert saver.running()
    pressed = time.monotonic()
    winedesk.xdotool("key", "space")
    assert winedesk.wait_exit(saver.process, timeout=10) is not None
    return time.monotonic() - pressed


def test_a_key_ends_the_saver_at_once_while_its_pictures_decode(saver):
    # Under this Wine on a display without a window manager, closing a full-screen window
    # waits up to 2 s for it to be withdrawn, whatever the program does; so the time is
    # taken against the same saver with small pictures, all decoded by then.
    saver.write_package("--demo-pictures", "6", "--demo-size", "64x48")
    small = seconds_to_end_on_a_key(saver)
    # Six damaged streams that claim 65500 x 4096 pixels: each decodes to 8188 x 512.
    claim_frame_size(saver.package, 65500, 4096)
    huge = seconds_to_end_on_a_key(saver)
    assert huge - small < 0.5, f"{huge:.2f} s against {small:.2f} s with small pictures"
    assert picture_files() == []


# How often the test looks which windows still show, and so how far apart two windows that
# go at once may be seen to go.
WINDOWS_LOOK_S = 0.05
WINDOWS_SEEN_APART_S = 0.25


@pytest.mark.parametrize("banner", [(), ("--banner", BANNER)])
def test_the_scene_leaves_the_screen_no_later_than_the_saver_window(saver, banner):
    # Without a banner the main scene covers the whole monitor. Under this Wine a full-screen
    # window takes some 2 s to be withdrawn without a window manager; the scene's last frame
    # must not stay for longer.
    saver.write_package(*banner)
    winedesk.xdotool("mousemove", 500, 400)
    others = winedesk.visible_windows()
    saver.start("/s")
    saver_window = saver.wait_window()
    settle(2)
    shown = winedesk.visible_windows() - others
    assert saver_window in shown and len(shown) >= 2, f"no window besides the saver's shows: {shown}"
    winedesk.xdotool("key", "space")
    pressed = time.monotonic()
    gone = {}
    while len(gone) < len(shown) and time.monotonic() - pressed < 10:
        now = time.monotonic() - pressed
        gone.update((window, now) for window in shown - winedesk.visible_windows() - gone.keys())
        time.sleep(WINDOWS_LOOK_S)
    assert gone.keys() == shown, f"still on the screen: {shown - gone.keys()}"
    scene_gone = max(seconds for window, seconds in gone.items() if window != saver_window)
    print(f"the saver window went {gone[saver_window]:.2f} s after the key, the scene {scene_gone:.2f} s")
    assert scene_gone <= gone[saver_window] + WINDOWS_SEEN_APART_S


def test_missing_package_ends_the_process_with_nothing_shown(saver):
    saver.start("/s")
    assert winedesk.wait_exit(saver.process, timeout=20) is not None
    assert winedesk.find_windows("Screen Saver", timeout=0.5) == []


@pytest.mark.parametrize("arguments", [["/x"], ["/p", "987654"], ["/a", "1"]])
def test_bad_modes_exit_with_minus_one(saver, arguments):
    saver.write_package()
    code, _ = winedesk.run(saver.scr, *arguments, cwd=saver.folder)
    assert code == 255  # -1 as the process exit status


@pytest.mark.parametrize("secure, opened", [("0", True), ("1", False)])
def test_function_key_link_opens_as_the_saver_ends_only_when_allowed(saver, secure, opened):
    marker = saver.folder / "opened.txt"
    script = saver.folder / "link.bat"
    script.write_text(f'@echo opened > "{winedesk.windows_path(marker)}"\r\n')
    saver.write_package("--fkey", f"3={winedesk.windows_path(script)}")
    set_secure(secure)
    saver.start("/s")
    saver.wait_window()
    settle(1)
    winedesk.xdotool("key", "F3")  # remembers the F3 link, and closes the saver
    assert winedesk.wait_exit(saver.process, timeout=15) is not None
    deadline = time.monotonic() + 10
    while opened and not marker.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    assert marker.exists() == opened


def test_started_under_its_short_name_the_saver_finds_its_long_named_package(saver):
    saver.write_package()
    long_name = saver.folder / "My Pictures.scr"
    saver.scr.rename(long_name)
    saver.package.rename(saver.folder / "My Pictures.dat")
    short = subprocess.run(["winepath", "-s", winedesk.windows_path(long_name)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().strip()
    assert "~" in short, short
    process = winedesk.start(short, "/s")
    try:
        assert winedesk.find_windows("Screen Saver")
    finally:
        winedesk.stop(process)


def test_preview_fills_the_host_window_and_ends_with_it(saver):
    saver.write_package("--banner", BANNER)
    code, output = winedesk.run(winedesk.binary("tests/shell/preview_host.exe"), saver.scr, timeout=60)
    values = key_values(output)
    assert values["preview"] == "yes", output
    assert values["preview_title"] == "Preview"
    assert values["preview_size"] == "152x112"
    # No banner strip in the preview: the scene covers the whole preview area.
    assert values["scene"] == "yes"
    assert values["scene_size"] == "152x112"
    assert values["saver_ended"] == "yes"


# A preview whose host went without destroying its window ends no later than one whose host
# destroys it does under this Wine (2 s); it looks for the host's window every quarter of a
# second, and took 0.1 s.
ORPHANED_PREVIEW_END_S = 2.0


@pytest.mark.parametrize("how", ["kill", "exit"])
def test_a_preview_ends_when_its_host_goes_without_destroying_its_window(saver, how):
    saver.write_package("--banner", BANNER)
    winedesk.reg("add", DESKTOP_KEY, "/v", "ScreenSaveActive", "/t", "REG_SZ", "/d", "1", "/f")
    _, output = winedesk.run(winedesk.binary("tests/shell/preview_host.exe"), saver.scr, "--leave", how, timeout=60)
    host = key_values(output)
    assert host["preview"] == "yes", output
    code, waited = winedesk.run(winedesk.binary("tests/shell/desk_probe.exe"), "wait-end", host["saver_pid"], 20)
    assert code == 0, waited
    end = key_values(waited)
    assert end["ended"] == "yes", f"the preview outlived its host: {waited}"
    seconds = (int(end["ended_at"]) - int(host["left_at"])) / 1000
    print(f"the preview ended {seconds:.2f} s after its host ({how})")
    assert seconds < ORPHANED_PREVIEW_END_S
    # The preview switched screen saving off while it ran, and on again as it went.
    assert winedesk.reg_value(DESKTOP_KEY, "ScreenSaveActive") == "1"
