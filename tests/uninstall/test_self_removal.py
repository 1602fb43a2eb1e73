"""The self-removal script takes the uninstaller and its folder after the uninstaller has
exited, whatever characters the path holds, and never another program's file; it gives
up on a file it cannot delete. It is a new file of the uninstaller's own, in the
account's temporary folder (or, where the command interpreter would read that folder's
path otherwise, its short form or the Windows folder): no other run's script and no file
someone else made."""
import os
import time

import pytest

import winedesk
from installed_saver import InstalledSaver, answer, removed_by_script, scripts, wait_until

# Another program's script under the name the self-removal script once had, in the root
# of the drive the uninstaller runs from.
SOMEONE_ELSES = (winedesk.DRIVE_C / "DelUS.bat", b"@echo off\r\necho nightly backup 2\r\n")


@pytest.fixture(autouse=True)
def someone_elses_script():
    path, content = SOMEONE_ELSES
    path.write_bytes(content)
    yield
    assert path.read_bytes() == content
    path.unlink()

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
    saver = InstalledSaver(request.node.name, uninstaller="tests/uninstall/VolusweepQuickGiveUp.exe")
    try:
        waiting = saver.start()
        assert winedesk.find_windows("Confirm File Deletion")
        started = time.monotonic()
        assert saver.run("/S") == (0, "")
        assert wait_until(lambda: not scripts(), timeout=30)
        assert time.monotonic() - started >= 2
        assert wait_until(lambda: not running_in_this_prefix("cmd.exe") and not running_in_this_prefix("ping.exe"))
        assert saver.uninstaller.exists() and saver.folder.exists()
        answer("Confirm File Deletion", "n")
        assert winedesk.wait_exit(waiting) == 0
    finally:
        saver.remove()


@pytest.mark.parametrize("together", [True, False], ids=["at-once", "one-after-the-other"])
def test_two_uninstallers_each_remove_their_own_folder(request, together):
    savers = [InstalledSaver(f"{request.node.callspec.id}-{name}", name=name, install_folder=f"Savers/{name}")
              for name in ("Night Sky", "Morning Sea")]
    try:
        if together:
            runs = [saver.start("/S") for saver in savers]
            assert [winedesk.wait_exit(run) for run in runs] == [0, 0]
        else:
            assert [saver.run("/S") for saver in savers] == [(0, ""), (0, "")]
        for saver in savers:
            assert removed_by_script(saver)
            assert wait_until(lambda: not saver.folder.exists()), saver.name
    finally:
        for saver in savers:
            saver.remove()


def test_files_that_hold_a_script_name_already_stay_as_they_are(request):
    """Wine numbers its processes in steps of 4 and takes freed numbers again (a few hundred
    on a desk like this): files under every first name the script of any of the desk's
    first four thousand processes would take."""
    taken = {winedesk.temp_folder() / f"DelUS{number}-0.bat": f"@echo {number}\r\n".encode()
             for number in range(0, 16384, 4)}
    for path, content in taken.items():
        path.write_bytes(content)
    saver = InstalledSaver(request.node.name)
    try:
        assert saver.run("/S") == (0, "")
        assert wait_until(lambda: not saver.uninstaller.exists() and set(scripts()) == set(taken))
        assert wait_until(lambda: not saver.folder.exists())
        assert all(path.read_bytes() == content for path, content in taken.items())
    finally:
        saver.remove()
        for path in taken:
            path.unlink(missing_ok=True)


def test_a_script_folder_that_cannot_be_written_leaves_the_uninstaller(request):
    """As when no script can be made at all: everything else goes, the uninstaller and its
    folder stay."""
    saver = InstalledSaver(request.node.name)
    blocked = saver.root / "blocked"
    blocked.write_bytes(b"a file where the temporary folder should be")
    environment = r"HKCU\Environment"
    saved = {name: winedesk.reg_value(environment, name) for name in ("TMP", "TEMP")}
    try:
        for name in saved:
            winedesk.reg("add", environment, "/v", name, "/d", winedesk.windows_path(blocked), "/f")
        assert saver.run("/S") == (0, "")
        assert not saver.saver.exists() and not saver.package.exists() and not saver.log.exists()
        winedesk.xdotool("sleep", "3")
        assert saver.uninstaller.exists() and sorted(p.name for p in saver.folder.iterdir()) == ["Volusweep.exe"]
        assert not scripts()
    finally:
        for name, value in saved.items():
            winedesk.reg("add", environment, "/v", name, "/d", value, "/f")
        saver.remove()


# Temporary folders whose path the command interpreter would read otherwise than it is
# written (a variable in "%OS%" expanded, ...): the script then goes to the folder's short
# form or to the Windows folder. Windows allows none of the last four characters in a
# name, so those folders cannot exist.
SPECIAL_TEMP_FOLDERS = {
    "percent": "%OS%x", "exclamation-mark": "!x", "caret": "^x", "ampersand": "&x",
    "parentheses": "(x)", "short-form-without-them": "Temporary Files (x)",
    "bar": "|x", "less-than": "<x", "greater-than": ">x", "quote": '"x',
}
CANNOT_EXIST = set('|<>"')


def scripts_in(folder):
    return sorted(folder.glob("DelUS*.bat"))


@pytest.mark.parametrize("name", SPECIAL_TEMP_FOLDERS.values(), ids=SPECIAL_TEMP_FOLDERS.keys())
def test_a_temp_folder_read_otherwise_starts_no_planted_script_and_the_uninstaller_goes(request, name):
    saver = InstalledSaver(request.node.callspec.id)
    temp = saver.root / "t" / name
    if not CANNOT_EXIST & set(name):
        temp.mkdir(parents=True)
    # Where the command interpreter reads "%OS%x": a script under every name the
    # uninstaller could give its own (the process ids of Wine are multiples of 4).
    marker = saver.root / "planted script ran.txt"
    planted = saver.root / "t" / "Windows_NTx"
    planted.mkdir(parents=True)
    for pid in range(4, 4100, 4):
        (planted / f"DelUS{pid}-0.bat").write_bytes(f"echo ran> \"{winedesk.windows_path(marker)}\"\r\n".encode())
    windows = winedesk.DRIVE_C / "windows"
    try:
        code, _ = winedesk.run(winedesk.binary("tests/uninstall/withtempfolder.exe"),
                               winedesk.windows_path(saver.root / "t") + "\\" + name,
                               winedesk.windows_path(saver.uninstaller), "/S", cwd=saver.root)
        assert code == 0
        removed = removed_by_script(saver)
        assert not marker.exists()
        assert removed
        assert wait_until(lambda: not saver.folder.exists())
        assert wait_until(lambda: not scripts_in(windows) and not scripts_in(temp))
    finally:
        saver.remove()
