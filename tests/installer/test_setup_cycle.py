"""A saver's whole life through its setup program, as a user lives it: installed silently,
found by the screen-saver settings, run full-screen with its pictures, configured, installed
again over itself, and uninstalled through its uninstall entry, leaving nothing behind."""
from pathlib import PureWindowsPath

import pytest

import winedesk
from setupkit import (DESKTOP, SHOTS, WORK, Installation, configure_sound_off, export_registry, install_silently,
                      installed_songs, make_setup, registry_values, run_saver_full_screen)

# Any names: the setup program names them as the saver finds songs, the extension by kind.
SONGS = ("Morning tone.wav", "evening tone.mp3")
INSTALLED_SONGS = installed_songs(["wav", "mp3"])
# Temporary files come and go between two snapshots (Wine's, the setup program's own,
# the tests' registry exports).
VOLATILE_FOLDERS = ("users/root/Temp", "windows/temp", "installer-e2e")


def drive_listing():
    return {str(p.relative_to(winedesk.DRIVE_C)) for p in winedesk.DRIVE_C.rglob("*")
            if not str(p.relative_to(winedesk.DRIVE_C)).startswith(VOLATILE_FOLDERS)}


def registry_lines():
    lines = set()
    for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
        for key, values in export_registry(root).items():
            lines.add(f"[{key}]")
            lines.update(f"[{key}] {value}" for value in values)
    return lines


@pytest.mark.parametrize("title", ["Night Sky", "Nuits d'été"])
def test_silent_install_runs_configures_and_uninstalls_without_a_trace(title, front_window, no_chosen_saver):
    SHOTS.mkdir(exist_ok=True)
    setup = make_setup(title, SONGS)
    files_before, registry_before = drive_listing(), registry_lines()
    installation = Installation(title)

    install_silently(setup)
    assert installation.saver.read_bytes() == winedesk.binary("shell/Trivolux.scr").read_bytes()
    assert sorted(p.name for p in installation.folder.iterdir()) == sorted(
        ["INSTALL.LOG", "Volusweep.exe", f"{title}.dat", *INSTALLED_SONGS])
    assert installation.log_lines() == installation.expected_log(INSTALLED_SONGS)
    folder = winedesk.windows_path(installation.folder)
    assert registry_values(installation.entry) == {
        "DisplayName": title, "UninstallString": f'"{folder}\\Volusweep.exe"', "InstallLocation": folder,
        "DisplayIcon": winedesk.windows_path(installation.saver), "Publisher": title,
        "VersionMajor": 2, "VersionMinor": 1, "DisplayVersion": "2.1", "EstimatedSize": installation.kib(),
        "QuietUninstallString": f'"{folder}\\Volusweep.exe" /S', "NoModify": 1, "NoRepair": 1,
        "ScreenSaveActiveBeforeSetup": ""}
    desktop = registry_values(DESKTOP)
    assert desktop["ScreenSaveActive"] == "1"
    chosen = desktop["SCRNSAVE.EXE"]

    shot = run_saver_full_screen(chosen, SHOTS / f"installed-saver-{title}.png")
    # The cube spins in the middle of the black screen, its faces the package's pictures.
    red, green, blue = winedesk.region_mean(shot, 362, 234, 300, 300)
    assert max(red, green, blue) > 30, f"the scene shows no pictures: {(red, green, blue)}"
    assert max(winedesk.region_mean(shot, 0, 0, 200, 200)) < 5, "the screen around the scene is not black"
    assert configure_sound_off(installation) == 0

    installation.uninstall_silently()
    assert not installation.saver.exists()
    files_after, registry_after = drive_listing(), registry_lines()
    assert files_after ^ files_before == set()
    # Whatever Wine itself records meanwhile (its sound devices, for one) may change; what
    # names the saver, its file or its uninstaller must be gone, the desktop's choice of
    # the saver included.
    names = (title.lower(), PureWindowsPath(chosen).stem.lower(), "volusweep")
    assert {line for line in registry_after ^ registry_before
            if any(name in line.lower() for name in names)} == set()


def test_installing_again_replaces_the_earlier_installation(front_window):
    title = "Night Sky"
    installation = Installation(title)
    install_silently(make_setup(title, ("one.wav", "two.wav", "three.wav"), tag="first"))
    # Lines naming a file outside the install folder, directly or by climbing out of it:
    # the new installation leaves it be.
    bystander = WORK / "bystander.txt"
    bystander.write_bytes(b"not the saver's")
    climbing = rf"{winedesk.windows_path(installation.folder)}\..\..\installer-e2e\bystander.txt"
    log = installation.folder / "INSTALL.LOG"
    log.write_bytes(log.read_bytes() + winedesk.windows_path(bystander).encode() + b"\r\n"
                    + climbing.encode() + b"\r\n")
    again = make_setup(title, ("two.wav",), description="A second edition.", tag="second",
                       shape=("--shape", "panel", "--demo-pictures", "2"), options=("--shuffle-songs",))
    install_silently(again)
    song = installed_songs(["wav"], shuffled=True)
    assert sorted(p.name for p in installation.folder.iterdir()) == sorted(
        ["INSTALL.LOG", "Volusweep.exe", f"{title}.dat", *song])
    assert installation.log_lines() == installation.expected_log(song)
    package = (WORK / "second" / "package.dat").read_bytes()
    assert (installation.folder / f"{title}.dat").read_bytes() == package
    assert bystander.exists()
    installation.uninstall_silently()
    assert not installation.saver.exists()


def test_a_title_beyond_ascii_installs_only_under_its_own_code_page():
    # Made for packages written in code page 1250 (where the byte of "é" is "é" as well);
    # this Windows uses 1252: the setup program refuses before it installs anything.
    installation = Installation("Nuits d'été")
    setup = make_setup(installation.title, options=("--codepage", "1250"))
    install_silently(setup, status=2)
    assert not installation.folder.exists() and not installation.saver.exists()
    assert registry_values(installation.entry) == {}


def test_a_title_that_nsis_would_read_reaches_every_field_as_it_stands():
    # "${NSISDIR}" is a define of NSIS, "$%HOME%" an environment variable to its preprocessor,
    # "$5" a variable at run time: each must stay as it is in names, the log and the entry,
    # and in a song's file name and the publisher too.
    title = "Tom & Jerry's $5 ${NSISDIR} $%HOME% (1.2)"
    publisher = "Jerry's $1 ${NSISDIR} $%HOME% & Co"
    installation = Installation(title)
    install_silently(make_setup(title, ("song $0 ${NSISDIR}.wav",), tag="verbatim",
                                options=("--publisher", publisher)))
    assert installation.saver.is_file()
    song = installed_songs(["wav"])
    assert sorted(p.name for p in installation.folder.iterdir()) == sorted(
        ["INSTALL.LOG", "Volusweep.exe", f"{title}.dat", *song])
    assert installation.log_lines() == installation.expected_log(song)
    values = registry_values(installation.entry)
    folder = winedesk.windows_path(installation.folder)
    assert (values["DisplayName"], values["InstallLocation"], values["Publisher"]) == (title, folder, publisher)
    assert values["QuietUninstallString"] == f'"{folder}\\Volusweep.exe" /S'
    installation.uninstall_silently()
    assert not installation.saver.exists()
