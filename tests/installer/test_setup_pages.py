"""The setup program as a person meets it: its pages driven by keys, its screenshots kept
in build/out/e2e-shots/, and the choice on its last page of making the saver the current
one."""
import subprocess

import pytest

import winedesk
from setupkit import (DESKTOP, Installation, installed_songs, make_setup, pack, registry_values, wait_until,
                      x_name_pattern)

SHOTS = winedesk.OUT / "e2e-shots"
TITLE = "Nuits d'été"
DESCRIPTION = "Des nuits d'été sous les étoiles, au bord de la mer."
SONGS = ("chanson.wav",)


# The welcome and finish pages' side picture, at the left of the page.
SIDE_PICTURE = (164, 314)


def side_picture_mean(package):
    """The mean colour of the middle of the package's first picture in the side picture's
    shape (the demo pictures are square): what the pages should show there."""
    folder = winedesk.fresh_dir(package.parent / "pictures")
    code, _, errors = pack("--extract", winedesk.windows_path(package), winedesk.windows_path(folder))
    assert code == 0, errors
    first = folder / "picture-0000.png"
    subprocess.run(["convert", str(folder / "picture-0000.jpg"), str(first)], check=True)
    size = int(subprocess.run(["identify", "-format", "%h", str(first)], stdout=subprocess.PIPE,
                              check=True, text=True).stdout)
    width = size * SIDE_PICTURE[0] // SIDE_PICTURE[1]
    return winedesk.region_mean(first, (size - width) // 2, 0, width, size)


def press(window, *keys):
    winedesk.xdotool("windowfocus", "--sync", window)
    for key in keys:
        winedesk.xdotool("key", "--window", window, key)


@pytest.fixture
def installation():
    """Where the saver goes; uninstalled afterwards whatever the test left."""
    installed = Installation(TITLE)
    yield installed
    if installed.folder.exists():
        installed.uninstall_silently()


@pytest.mark.parametrize("finish_keys, made_current", [(["Return"], True), (["alt+m", "Return"], False)],
                         ids=["keeps-the-choice", "unticks-the-choice"])
def test_pages_install_the_saver_and_the_last_one_offers_it_as_current(installation, no_chosen_saver,
                                                                       finish_keys, made_current):
    SHOTS.mkdir(exist_ok=True)
    setup = make_setup(TITLE, SONGS, description=DESCRIPTION)
    process = winedesk.start(setup, cwd=winedesk.DRIVE_C)
    try:
        windows = winedesk.find_windows(x_name_pattern(f"{TITLE} Setup"), timeout=60)
        assert windows, "no setup window"
        window = windows[0]
        shots = []

        def page(name):
            winedesk.xdotool("sleep", "1.5")
            shots.append(winedesk.screenshot(SHOTS / f"setup-{name}.png", window))

        page("welcome")
        assert not installation.folder.exists(), "installed before the welcome page was left"
        press(window, "Return")
        assert wait_until(lambda: (installation.folder / "INSTALL.LOG").exists(), 30), "nothing installed"
        page("install")
        press(window, "Return")
        page("finish")
        press(window, *finish_keys)
        assert winedesk.wait_exit(process, timeout=30) == 0
    finally:
        winedesk.stop(process)
    assert len({shot.read_bytes() for shot in shots}) == 3, "the pages did not change"
    welcome, _, finish = shots
    side = side_picture_mean(setup.parent / "package.dat")
    for shot in (welcome, finish):
        shown = winedesk.region_mean(shot, 0, 0, *SIDE_PICTURE)
        assert max(abs(a - b) for a, b in zip(shown, side)) < 12, f"{shot.name}: {shown}, not the package's {side}"
    assert installation.log_lines() == installation.expected_log(installed_songs(["wav"]))
    chosen = registry_values(DESKTOP).get("SCRNSAVE.EXE")
    if made_current:
        assert chosen and chosen.upper().endswith(".SCR"), chosen
    else:
        assert chosen is None
