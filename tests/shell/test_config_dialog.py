"""The configuration dialog as a user meets it: opened by "/c" from the Display control
panel (here another program's window is in front) or by starting the saver without
arguments, read on the screen, closed with the keyboard, its choice found in the registry."""
import shutil
import subprocess
import time

import pytest

import winedesk
from saverkit import InstalledSaver

TITLE = "Aurora Borealis"
SETTINGS_KEY = r"HKCU\Software\Marrowind\Made with Lumivox" + "\\" + TITLE
DIALOG_UNITS = (263, 247)  # client size of the dialog in dialog units
SHOTS = winedesk.OUT / "e2e-shots"


@pytest.fixture
def saver(request):
    installed = InstalledSaver(request.node.name.split("[")[0].replace("test_", "dialog "))
    # Beside the saver, found before the system's own: records the control panel's start.
    shutil.copy(winedesk.binary("tests/shell/command_recorder.exe"), installed.folder / "control.exe")
    winedesk.reg("delete", SETTINGS_KEY, "/f")
    yield installed
    installed.stop()
    winedesk.reg("delete", SETTINGS_KEY, "/f")


def install(saver, songs=True, link="http://aurora.example.org/"):
    saver.write_package("--title", TITLE, "--description", "Curtains of green light over the arctic night.",
                        "--link-caption", "Visit the aurora gallery", "--link-target", link)
    if songs:
        (saver.folder / "juk00001.wav").write_bytes(b"RIFF")


def open_dialog(saver, *args, caption=f"{TITLE} Screen Saver"):
    saver.start(*args)
    window = saver.wait_window(caption)
    time.sleep(1)  # let it paint
    return window


def press(window, key):
    winedesk.xdotool("windowfocus", "--sync", window)
    winedesk.xdotool("key", "--window", window, key)


def control_panel_command(saver, timeout=5.0):
    record = saver.folder / "command-line.txt"
    deadline = time.monotonic() + timeout
    while not record.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    return record.read_text() if record.exists() else None


def region_min(png, x, y, width, height):
    """Darkest value over all channels of a rectangle of an image file, 0..255."""
    text = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                           "-format", "%[fx:round(255*minima)]", "info:"],
                          check=True, stdout=subprocess.PIPE).stdout.decode()
    return int(text.strip())


class DialogShot:
    """A screenshot of the dialog's client area, addressed in dialog units."""

    def __init__(self, window, path):
        self.x, self.y, self.width, self.height = winedesk.window_geometry(window)
        self.png = winedesk.screenshot(path)

    def pixels(self, x, y, width, height):
        sx, sy = self.width / DIALOG_UNITS[0], self.height / DIALOG_UNITS[1]
        return (self.x + round(x * sx), self.y + round(y * sy), max(1, round(width * sx)),
                max(1, round(height * sy)))

    def has_ink(self, *units):
        return region_min(self.png, *self.pixels(*units)) < 100

    def click(self, x, y, width, height):
        left, top, w, h = self.pixels(x, y, width, height)
        winedesk.xdotool("mousemove", left + w // 2, top + h // 2)
        winedesk.xdotool("click", 1)

    def mean(self, *units):
        return winedesk.region_mean(self.png, *self.pixels(*units))


def test_dialog_shows_the_package_tidily_with_nothing_cut_off(saver, front_window):
    install(saver)
    window = open_dialog(saver, "/c")
    SHOTS.mkdir(exist_ok=True)
    shot = DialogShot(window, SHOTS / "config-dialog.png")
    assert 400 < shot.width < 560 and 340 < shot.height < 480, (shot.width, shot.height)
    assert shot.x >= 0 and shot.y >= 0 and shot.x + shot.width <= 1024 and shot.y + shot.height <= 768
    background = shot.mean(2, 60, 8, 100)
    assert region_min(shot.png, *shot.pixels(2, 60, 8, 100)) == min(background), "margin not plain"
    for icon in ((29, 19, 20, 20), (213, 19, 20, 20)):
        red, green, blue = shot.mean(*icon)
        assert blue - red > 30, f"no icon at {icon}: {(red, green, blue)}"
    inked = {
        "credit text at the top": (60, 0, 143, 12),
        "title": (100, 25, 63, 8),
        "description": (15, 44, 233, 20),
        "sound box": (53, 175, 57, 10),
        "monitor box": (120, 175, 90, 10),
        "link button": (28, 188, 207, 14),
        "OK": (30, 209, 93, 14),
        "Cancel": (141, 209, 93, 14),
        "credit line": (22, 236, 200, 9),
        "version label": (240, 237, 21, 8),
    }
    for name, units in inked.items():
        assert shot.has_ink(*units), f"{name} not shown"
    assert not shot.has_ink(0, 246, 263, 1), "something reaches the bottom edge"
    assert not shot.has_ink(262, 0, 1, 247), "something reaches the right edge"
    assert not shot.has_ink(50, 25, 45, 8), "a short title stands centred"


def test_without_package_the_dialog_keeps_its_defaults_and_stores_nothing(saver, front_window):
    window = open_dialog(saver, "/c", caption="NAME Screen Saver")
    press(window, "Return")
    assert winedesk.wait_exit(saver.process) == 0
    code, _ = winedesk.reg("query", r"HKCU\Software\Marrowind\Made with Lumivox", "/v", "Sound")
    assert code != 0


@pytest.mark.parametrize("stored, keys, after", [
    (None, ["Return"], "0x1"),             # no key yet: checked, OK creates it with 1
    ("0", ["Return"], "0x0"),              # stored off: starts unchecked, OK stores 0 again
    ("0", ["alt+e", "Return"], "0x1"),     # switched on, then OK
    ("1", ["alt+e", "Escape"], "0x1"),     # switched off, then Cancel: nothing stored
    (None, ["Escape"], None),              # Cancel creates no key
])
def test_sound_choice_is_stored_only_by_ok(saver, front_window, stored, keys, after):
    install(saver)
    if stored is not None:
        winedesk.reg("add", SETTINGS_KEY, "/v", "Sound", "/t", "REG_DWORD", "/d", stored, "/f")
    window = open_dialog(saver, "/c")
    for key in keys:
        press(window, key)
    assert winedesk.wait_exit(saver.process) is not None
    assert winedesk.reg_value(SETTINGS_KEY, "Sound") == after
    assert control_panel_command(saver, timeout=2) is None, "owned dialog started the control panel"


@pytest.mark.parametrize("keys, after", [
    (["Return"], "0x1"),            # no key yet: checked, OK stores 1
    (["alt+m", "Return"], "0x0"),   # switched off by its mnemonic, then OK
    (["alt+m", "Escape"], None),    # Cancel stores nothing
])
def test_monitor_choice_is_stored_only_by_ok(saver, front_window, keys, after):
    install(saver)
    window = open_dialog(saver, "/c")
    for key in keys:
        press(window, key)
    assert winedesk.wait_exit(saver.process) is not None
    assert winedesk.reg_value(SETTINGS_KEY, "EveryMonitor") == after


def test_sound_box_is_hidden_without_songs_and_ok_still_stores(saver, front_window):
    install(saver, songs=False)
    window = open_dialog(saver, "/c")
    shot = DialogShot(window, SHOTS / "config-dialog-no-songs.png")
    assert not shot.has_ink(53, 175, 57, 10), "sound box shown without songs"
    assert shot.has_ink(120, 175, 90, 10), "monitor box hidden with the sound box"
    press(window, "Return")
    assert winedesk.wait_exit(saver.process) is not None
    assert winedesk.reg_value(SETTINGS_KEY, "Sound") == "0x1"


@pytest.mark.parametrize("key, started", [("Return", True), ("Escape", False)])
def test_started_without_arguments_ok_leads_to_the_display_control_panel(saver, key, started):
    install(saver)
    window = open_dialog(saver)
    press(window, key)
    assert winedesk.wait_exit(saver.process) is not None
    command = control_panel_command(saver, timeout=5 if started else 2)
    if started:
        assert command is not None and command.endswith("desk.cpl,@0,1"), command
    else:
        assert command is None, command


def test_link_button_opens_the_link_target_and_leaves_the_dialog_open(saver, front_window, tmp_path):
    marker = saver.folder / "opened.txt"
    script = saver.folder / "link.bat"
    script.write_text(f'@echo opened > "{winedesk.windows_path(marker)}"\r\n')
    install(saver, link=winedesk.windows_path(script))
    window = open_dialog(saver, "/c")
    DialogShot(window, tmp_path / "before-click.png").click(28, 188, 207, 14)
    deadline = time.monotonic() + 15
    while not marker.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    assert marker.exists(), "the link target was not opened"
    assert saver.running()
    # The opened script's console may take the focus a moment later on a slow machine:
    # press again until the dialog has it.
    for _ in range(4):
        press(window, "Escape")
        if winedesk.wait_exit(saver.process, timeout=5) is not None:
            break
    assert not saver.running()
