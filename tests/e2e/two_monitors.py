"""A desk of two monitors for end-to-end tests: Debian's Xorg with its dummy video driver,
one device with a main monitor of 1024x768 (DUMMY0) and a second one (DUMMY1) that xrandr
puts right or left of it, or switches off: a landscape one of 800x600, or a portrait one
of 600x800, whose rows reach below the main monitor's. Wine lists the monitors as the X
server has them, the main one at 0,0: the landscape one lies at 1024,0-1824,600 on the
right and at -800,0-0,600 on the left, the portrait one at 1024,0-1624,800 and
-600,0-0,800.

Nothing here reads the environment at import: private_desk starts the server before the
test modules set themselves up."""
import os
import subprocess
from pathlib import Path

MAIN = (1024, 768)
SECOND = (800, 600)
PORTRAIT = (600, 800)
SECOND_OUTPUT, MAIN_OUTPUT = "DUMMY1", "DUMMY0"
# The second monitor's modes, by size: name and timings.
MODES = {
    SECOND: ("800x600_60", ["38.25", "800", "832", "912", "1024", "600", "603", "607", "624", "-hsync", "+vsync"]),
    PORTRAIT: ("600x800_60", ["38.25", "600", "632", "696", "792", "800", "803", "813", "831", "-hsync", "+vsync"]),
}

# No input devices of the machine (the tests drive the pointer and keys through XTEST) and
# no switch of the machine's console to the server's virtual terminal.
XORG_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 800
  EndSubSection
EndSection
"""


class Arrangement:
    """Where the monitors lie for one xrandr placement of the second monitor."""

    def __init__(self, side, size=SECOND):
        self.side = side                    # "right-of", "left-of" or None (switched off)
        self.size = size                    # the second monitor's width and height
        on_left = side == "left-of"
        self.main_x = size[0] if on_left else 0                      # in the X screen
        self.second_x = None if side is None else 0 if on_left else MAIN[0]
        self.second_left = None if side is None else -size[0] if on_left else MAIN[0]  # in Windows

    def main_area(self):
        """(x, y, width, height) of the main monitor in a screenshot."""
        return (self.main_x, 0, *MAIN)

    def second_area(self):
        return (self.second_x, 0, *self.size)

    def monitors(self):
        """The monitors as Windows lists them (left, top, right, bottom), the main one first."""
        listed = [(0, 0, *MAIN)]
        if self.side is not None:
            listed.append((self.second_left, 0, self.second_left + self.size[0], self.size[1]))
        return listed

    def virtual_screen(self):
        monitors = self.monitors()
        return (min(m[0] for m in monitors), 0, max(m[2] for m in monitors), max(m[3] for m in monitors))


ARRANGEMENTS = {
    "right-of": Arrangement("right-of"),
    "left-of": Arrangement("left-of"),
    "portrait right-of": Arrangement("right-of", PORTRAIT),
    "portrait left-of": Arrangement("left-of", PORTRAIT),
    "off": Arrangement(None),
}


def xrandr(*args):
    subprocess.run(["xrandr", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def arrange(place):
    """Puts the second monitor as `place` (a key of ARRANGEMENTS) says, or switches it off."""
    arrangement = ARRANGEMENTS[place]
    if arrangement.side is None:
        xrandr("--output", SECOND_OUTPUT, "--off")
    else:
        mode, _ = MODES[arrangement.size]
        xrandr("--output", SECOND_OUTPUT, "--mode", mode, f"--{arrangement.side}", MAIN_OUTPUT)
    return arrangement


def keep_wine_desktop(out_dir):
    """Starts a Wine program that stays on the desktop; returns its process. Wine's desktop
    process follows the X server's monitor changes while it lives, but one started anew
    keeps the layout that the Wine server knew, and it ends a little after the last program."""
    probe_program = Path(out_dir) / "tests" / "shell" / "desk_probe.exe"
    return subprocess.Popen(["wine", str(probe_program), "stay"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def probe():
    """Makes the server probe its outputs and report the layout again: Wine's desktop process
    may have missed a report that came while it was starting."""
    xrandr("--listmonitors")


def start(folder):
    """Starts the server (its display number chosen by itself) with the second monitor on
    the right; returns (process, display). DISPLAY is set to it."""
    folder = Path(folder)
    config = folder / "xorg.conf"
    config.write_text(XORG_CONFIG)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xorg", "-displayfd", str(write_end), "-config", str(config), "-logfile", str(folder / "xorg.log"),
         "-noreset", "-nolisten", "tcp", "-novtswitch"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise RuntimeError(f"Xorg did not start (see {folder / 'xorg.log'})")
    display = f":{number}"
    os.environ["DISPLAY"] = display
    try:
        for mode, timings in MODES.values():
            xrandr("--newmode", mode, *timings)
            xrandr("--addmode", SECOND_OUTPUT, mode)
        arrange("right-of")
    except subprocess.CalledProcessError:
        server.terminate()
        raise
    return server, display
