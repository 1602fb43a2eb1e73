"""A desk of two monitors for end-to-end tests: Debian's Xorg with its dummy video driver,
one device whose frame buffer of up to 2048x1024 holds a main monitor of 1024x768 (DUMMY0)
and a second one (DUMMY1) that xrandr puts right or left of it, or switches off: of
800x600, or a portrait one of 600x1024, taller than the main one ("taller" on the right,
"taller left-of"), whose rows reach the main monitor's bottom ones. "second primary" makes
the 800x600 one, on the right, the main monitor (xrandr's primary output).
Wine lists the monitors as the X server has them, the main one at 0,0: the second lies at
1024,0-1824,600 on the right and at -800,0-0,600 on the left (the taller one at
1024,0-1624,1024 and -600,0-0,1024); with the second one primary, the 1024x768 one lies at
-1024,0-0,768.

Nothing here reads the environment at import: private_desk starts the server before the
test modules set themselves up."""
import os
import subprocess
from pathlib import Path

MAIN = (1024, 768)
SECOND = (800, 600)
SECOND_OUTPUT, MAIN_OUTPUT = "DUMMY1", "DUMMY0"
SECOND_MODE = "800x600_60"
SECOND_MODELINE = ["38.25", "800", "832", "912", "1024", "600", "603", "607", "624", "-hsync", "+vsync"]
TALL = (600, 1024)
TALL_MODE = "600x1024_60"
TALL_MODELINE = ["51.39", "600", "640", "704", "808", "1024", "1025", "1028", "1060", "-hsync", "+vsync"]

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
    Virtual 2048 1024
  EndSubSection
EndSection
"""


class Arrangement:
    """Where the monitors lie for one xrandr placement of the second monitor."""

    def __init__(self, place, main_x, second_x, second_left, second_size=SECOND, main_size=MAIN):
        self.place = place                  # a key of ARRANGEMENTS
        self.main_x = main_x                # the main monitor's left edge in the X screen
        self.second_x = second_x            # the second monitor's left edge in the X screen
        self.second_left = second_left      # ... and in Windows screen coordinates
        self.second_size = second_size
        self.main_size = main_size

    def main_area(self):
        """(x, y, width, height) of the main monitor in a screenshot."""
        return (self.main_x, 0, *self.main_size)

    def second_area(self):
        return (self.second_x, 0, *self.second_size)

    def monitors(self):
        """The monitors as Windows lists them (left, top, right, bottom), the main one first."""
        listed = [(0, 0, *self.main_size)]
        if self.second_x is not None:
            width, height = self.second_size
            listed.append((self.second_left, 0, self.second_left + width, height))
        return listed

    def virtual_screen(self):
        monitors = self.monitors()
        return (min(m[0] for m in monitors), 0, max(m[2] for m in monitors), max(m[3] for m in monitors))


ARRANGEMENTS = {
    "right-of": Arrangement("right-of", 0, MAIN[0], MAIN[0]),
    "left-of": Arrangement("left-of", SECOND[0], 0, -SECOND[0]),
    "taller": Arrangement("taller", 0, MAIN[0], MAIN[0], TALL),
    "taller left-of": Arrangement("taller left-of", TALL[0], 0, -TALL[0], TALL),
    "off": Arrangement("off", 0, None, None),
    "second primary": Arrangement("second primary", MAIN[0], 0, -MAIN[0], MAIN, SECOND),
}


def xrandr(*args):
    subprocess.run(["xrandr", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def arrange(place):
    """Puts the second monitor right or left of the main one, or switches it off, or makes
    it the main one. DUMMY0 keeps its mode: the frame buffer would fit a larger one."""
    xrandr("--output", MAIN_OUTPUT, "--mode", f"{MAIN[0]}x{MAIN[1]}")
    primary = SECOND_OUTPUT if place == "second primary" else MAIN_OUTPUT
    if place == "off":
        xrandr("--output", SECOND_OUTPUT, "--off")
    elif place == "taller":
        xrandr("--output", SECOND_OUTPUT, "--mode", TALL_MODE, "--right-of", MAIN_OUTPUT)
    elif place == "taller left-of":
        xrandr("--output", SECOND_OUTPUT, "--mode", TALL_MODE, "--left-of", MAIN_OUTPUT)
    elif place == "second primary":
        xrandr("--output", SECOND_OUTPUT, "--mode", SECOND_MODE, "--right-of", MAIN_OUTPUT)
    else:
        xrandr("--output", SECOND_OUTPUT, "--mode", SECOND_MODE, f"--{place}", MAIN_OUTPUT)
    xrandr("--output", primary, "--primary")
    return ARRANGEMENTS[place]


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
        xrandr("--newmode", SECOND_MODE, *SECOND_MODELINE)
        xrandr("--addmode", SECOND_OUTPUT, SECOND_MODE)
        xrandr("--newmode", TALL_MODE, *TALL_MODELINE)
        xrandr("--addmode", SECOND_OUTPUT, TALL_MODE)
        arrange("right-of")
    except subprocess.CalledProcessError:
        server.terminate()
        raise
    return server, display
