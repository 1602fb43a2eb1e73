"""The self-removal script takes the uninstaller and its folder after the uninstaller has
exited, whatever characters the path holds, and never another program's file; it gives
up on a file it cannot delete."""
import os
import time

import pytest

import winedesk
from installed_saver import SCRIPT, InstalledSaver, answer, removed_by_script, wait_until

# (install folder, the folder a misread path would name instead, switch)
PATHS = {
    "spaces": ("Program Files/Night Sky Savers/Night Sky", None, "/S"),
    "outside-ascii": ("Bildschirmschoner/Sch\u00f6ne N\u00e4chte \u00c9t\u00e9", None, "-s"),
    # Unescaped, %OS% would read Windows_NT.
    "percent": ("Savers/Night %OS%", "Savers/Night Windows_NT", "/Silent"),
    # The OEM code page lacks the first letter and holds "S" as its look-alike.
    "look-alike": ("Savers/\u0160koda", "Savers/Skoda", "/S"),
    # No OEM code page holds the last letter; its look-alike is "Y".
    "in-no-oem-code-page": ("Savers/Nuit \u0178", "Savers/Nuit Y", "/S"),
}


@pytest.mark.parametrize("folder, misread, switch", PATHS.values(), ids=PATHS.keys())
def test_script_removes_uninstaller_and_folder(request, folder, misread, switch):
    SCRIPT.write_bytes(b"rem a stale script of an earlier run\r\n" * 64)
    saver = InstalledSaver(request.node.callspec.id, install_folder=folder)
    twin = saver.root / (misread or "Savers/Twin")
    twin.mkdir(parents=True)
    (twin / "Volusweep.exe").write_bytes(saver.uninstaller.read_bytes())
    try:
        assert saver.run(switch) == (0, "")
        assert removed_by_script(saver)
        assert wait_until(lambda: not saver.folder.exists())
        assert (twin / "Volusweep.exe").exists()
        assert not saver.saver.exists() and saver.bystander.exists()
    finally:
        saver.remove()


def test_read_only_uninstaller_is_removed(request):
    SCRIPT.unlink(missing_ok=True)
    saver = InstalledSaver(request.node.name)
    saver.uninstaller.chmod(0o444)
    try:
        assert saver.run("/S") == (0, "")
        assert removed_by_script(saver)
        assert wait_until(lambda: not saver.folder.exists())
    finally:
        saver.remove()


def running_in_this_prefix(program):
    """Pids of the Wine processes of this desk's prefix whose command line names `program`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            command = open(f"/proc/{pid}/cmdline", "rb").read().decode(errors="replace")
            environment = open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
        except OSError:
            continue
        if program in command.lower() and f"WINEPREFIX={winedesk.PREFIX}".encode() in environment:
            found.append(pid)
    return found


def test_script_gives_up_on_an_uninstaller_that_stays_in_use(request):
    """A second run of the same file, waiting at its question, keeps it from being deleted.
    This build's script tries three times, a second apart; the shipped one sixty."""
    SCRIPT.unlink(missing_ok=True)
    saver = InstalledSaver(request.node.name, uninstaller="tests/uninstall/VolusweepQuickGiveUp.exe")
    try:
        waiting = saver.start()
        assert winedesk.find_windows("Confirm File Deletion")
        started = time.monotonic()
        assert saver.run("/S") == (0, "")
        assert wait_until(lambda: not SCRIPT.exists(), timeout=30)
        assert time.monotonic() - started >= 2
        assert wait_until(lambda: not running_in_this_prefix("cmd.exe") and not running_in_this_prefix("ping.exe"))
        assert saver.uninstaller.exists() and saver.folder.exists()
        answer("Confirm File Deletion", "n")
        assert winedesk.wait_exit(waiting) == 0
    finally:
        saver.remove()
