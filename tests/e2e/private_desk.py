"""pytest plugin: every end-to-end test file runs on a desk of its own.

CTest runs test files in parallel, and a saver is a full-screen window that closes on
any mouse move or key: two of them on one display would end each other. So each
pytest process gets its own display (numbered by its X server) and its own Wine prefix,
a hard-linked copy of the prepared test prefix (registry files copied, so that
registry changes stay private), with its own wineserver. Everything is removed again
when the process ends.

The display is an Xvfb screen of 1024x768, or of the size TRIVOLUX_DESK gives ("1920x1080"),
or, when TRIVOLUX_DESK is "two-monitors", the two monitors of two_monitors.py. The desk also offers its tests another program's window
in front (the fixture `front_window`).
"""
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

import two_monitors

_desk = {}


TEST_ENV_SCRIPT = Path(__file__).resolve().parents[2] / "cmake" / "test-env.sh"


def _clone_prefix(template, target):
    subprocess.run(["bash", "-c", 'source "$0" && clone_wine_prefix "$1" "$2"', str(TEST_ENV_SCRIPT),
                    str(template), str(target)], check=True)


def _start_xvfb(folder, size):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "+extension", "GLX",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(Path(folder) / "xvfb.log", "w"))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return xvfb, f":{number}"


def pytest_configure(config):
    template = os.environ.get("TRIVOLUX_WINE_TEMPLATE")
    base = os.environ.get("TRIVOLUX_TEST_ENV")
    if not template or not base:
        raise RuntimeError("end-to-end tests run inside ./dev test")
    folder = Path(tempfile.mkdtemp(prefix="desk-", dir=base))
    prefix = folder / "prefix"
    _clone_prefix(template, prefix)
    desk = os.environ.get("TRIVOLUX_DESK", "1024x768")
    two_monitor_desk = desk == "two-monitors"
    if two_monitor_desk:
        server, display = two_monitors.start(folder)
    else:
        server, display = _start_xvfb(folder, desk)
    os.environ.update(WINEPREFIX=str(prefix), DISPLAY=display)
    # The desk's own server, detached from every test's output pipes.
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    _desk.update(folder=folder, prefix=prefix, server=server)
    if two_monitor_desk:
        _desk["keeper"] = two_monitors.keep_wine_desktop(os.environ["TRIVOLUX_OUT"])


def pytest_unconfigure(config):
    if not _desk:
        return
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL, timeout=30)
    if "keeper" in _desk:
        _desk["keeper"].wait(timeout=10)
    _desk["server"].send_signal(signal.SIGTERM)
    _desk["server"].wait(timeout=10)
    shutil.rmtree(_desk["folder"], ignore_errors=True)


@pytest.fixture
def front_window():
    """Another program's window in front, as the Display control panel is for "/c"."""
    import winedesk  # only now: it takes the desk's prefix and display when first imported
    notepad = winedesk.start("notepad.exe")
    # The first program on a fresh desk also starts Wine's own services: allow for a slow machine.
    assert winedesk.find_windows("Untitled - Notepad", timeout=60), "notepad did not open"
    yield notepad
    winedesk.stop(notepad)
