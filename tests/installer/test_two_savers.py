"""Two savers installed side by side by their setup programs, then uninstalled through
their uninstall entries one right after the other, or both at once: each uninstaller
removes its own saver, settings and folder and itself, and the prefix is as it was before
the installs, file for file and key for key."""
import pytest

import winedesk
from setupkit import DESKTOP, WORK, Installation, export_registry, install_silently, make_setup

TITLES = ("Night Sky", "Morning Sea")
# Where the setup programs and the tests themselves keep their own passing files.
PASSING_FOLDERS = ("users/root/Temp", "windows/temp", WORK.name)


def files():
    """Every folder of the drive, and every file with its size and time of change."""
    found = {}
    for path in winedesk.DRIVE_C.rglob("*"):
        name = path.relative_to(winedesk.DRIVE_C).as_posix()
        if not name.startswith(PASSING_FOLDERS):
            found[name] = None if path.is_dir() else (path.stat().st_size, path.stat().st_mtime_ns)
    return found


# What Wine records of its own the first time a program of the kind runs: the console's
# defaults (the self-removal script is the first console program here) and the display
# adapter of a new desktop.
WINES_OWN_KEYS = (r"HKEY_CURRENT_USER\Console", r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Video")


def registry():
    """Every key, and every value of a key, as one line each, but for Wine's own records."""
    lines = set()
    for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
        for key, values in export_registry(root).items():
            if key.startswith(WINES_OWN_KEYS):
                continue
            lines.add(f"[{key}]")
            lines.update(f"[{key}] {value}" for value in values)
    return lines


def snapshot():
    return files(), registry()


def start_uninstall(installation):
    program, arguments = installation.uninstall_command()
    return winedesk.start(program, *arguments, "/S", cwd=winedesk.DRIVE_C)


@pytest.mark.parametrize("together", [False, True], ids=["one-after-the-other", "at-once"])
def test_two_savers_uninstalled_leave_the_prefix_as_before(no_chosen_saver, together):
    setups = [make_setup(title, tag=title) for title in TITLES]
    # Screen savers switched on, none chosen yet: the uninstallers leave the switch.
    winedesk.reg("add", DESKTOP, "/v", "ScreenSaveActive", "/d", "1", "/f")
    before = snapshot()
    installations = [Installation(title) for title in TITLES]
    for setup in setups:
        install_silently(setup)
    for installation in installations:
        # As the saver's settings dialog stores its switch.
        winedesk.reg("add", installation.settings, "/v", "Sound", "/t", "REG_DWORD", "/d", "0", "/f")
        assert installation.saver.exists() and installation.folder.exists()

    if together:
        runs = [start_uninstall(installation) for installation in installations]
        assert [winedesk.wait_exit(run, timeout=60) for run in runs] == [0, 0]
    else:
        for installation in installations:
            assert winedesk.wait_exit(start_uninstall(installation), timeout=60) == 0
    assert winedesk.wait_until(lambda: not any(i.folder.exists() for i in installations), 60), \
        [i.title for i in installations if i.folder.exists()]
    assert winedesk.wait_until(lambda: not winedesk.self_removal_scripts(), 30)

    files_after, registry_after = snapshot()
    assert files_after == before[0]
    assert registry_after ^ before[1] == set()
