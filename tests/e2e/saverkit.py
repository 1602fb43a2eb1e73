"""Installed savers for end-to-end tests: a copy of Trivolux.scr under a saver name,
its package written by TrivoluxPack.exe, in a folder of the test prefix's C: drive."""
import time
from pathlib import Path

import winedesk


def write_package(path, *options):
    """Writes a package with TrivoluxPack.exe; `options` are its command-line flags."""
    code, output = winedesk.run(winedesk.binary("writer/TrivoluxPack.exe"),
                                winedesk.windows_path(path), *options)
    assert code == 0, f"TrivoluxPack failed ({code}): {output}"
    return Path(path)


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
