"""Installed savers for end-to-end tests: a copy of Trivolux.scr under a saver name,
its package written by TrivoluxPack.exe, in a folder of the test prefix's C: drive."""
import subprocess
import time
from pathlib import Path

import winedesk


def write_package(path, *options):
    """Writes a package with TrivoluxPack.exe; `options` are its command-line flags."""
    code, output = winedesk.run(winedesk.binary("writer/TrivoluxPack.exe"),
                                winedesk.windows_path(path), *options)
    assert code == 0, f"TrivoluxPack failed ({code}): {output}"
    return Path(path)


# Flat pictures in colours far apart, none of them grey like an untextured face.
COLOURS = [(220, 40, 40), (40, 200, 40), (40, 60, 220), (230, 220, 40),
           (40, 210, 210), (210, 40, 210), (240, 140, 30), (120, 70, 20)]
NEAR = 40  # per channel, after JPEG and the screen


def flat_pictures(folder, count=len(COLOURS)):
    """JPEG files of 128x128 pixels, picture n in COLOURS[n]; returns their paths."""
    paths = []
    for number, (r, g, b) in enumerate(COLOURS[:count]):
        path = Path(folder) / f"picture{number}.jpg"
        subprocess.run(["convert", "-size", "128x128", f"xc:rgb({r},{g},{b})", "-quality", "95",
                        "-sampling-factor", "1x1", str(path)], check=True)
        paths.append(path)
    return paths


WHITE = (255, 255, 255)


def two_tone_pictures(folder, count=len(COLOURS), edge=128):
    """JPEG files of edge x edge pixels, picture n in COLOURS[n] above and white below, so
    that a screenshot tells which way up it shows; returns their paths."""
    paths = []
    for number, (r, g, b) in enumerate(COLOURS[:count]):
        path = Path(folder) / f"two-tone{number}.jpg"
        subprocess.run(["convert", "-size", f"{edge}x{edge}", "xc:white", "-fill", f"rgb({r},{g},{b})",
                        "-draw", f"rectangle 0,0 {edge - 1},{edge // 2 - 1}", "-quality", "95",
                        "-sampling-factor", "1x1", str(path)], check=True)
        paths.append(path)
    return paths


def picture_options(paths):
    """TrivoluxPack's options that take these picture files, in order."""
    options = []
    for path in paths:
        options += ["--picture", winedesk.windows_path(path)]
    return options


class InstalledSaver:
    """A saver installed as <folder>/<name>.scr with <name>.dat beside it."""

    def __init__(self, name, folder=None):
        self.name = name
        self.folder = winedesk.fresh_dir(folder or winedesk.DRIVE_C / "e2e" / name)
        self.scr = self.folder / f"{name}.scr"
        self.scr.write_bytes(winedesk.binary("shell/Trivolux.scr").read_bytes())
        self.package = self.folder / f"{name}.dat"
        self.process = None

    def write_package(self, *options):
        return write_package(self.package, *options)

    def start(self, *args):
        self.process = winedesk.start(self.scr, *args, cwd=self.folder)
        return self.process

    def wait_window(self, title="Screen Saver", timeout=20.0):
        windows = winedesk.find_windows(title, timeout)
        assert windows, f"no window '{title}' appeared"
        return windows[0]

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.process is not None:
            winedesk.stop(self.process)


def settle(seconds):
    time.sleep(seconds)
