"""Setup programs for the installer's end-to-end tests: a package made by TrivoluxPack, songs
made by sox, the setup program made by installer/make_setup.py, and what an installation
leaves in the prefix, read back as a user's tools would (files, `regedit /e`)."""
import subprocess
import sys
from pathlib import Path

import winedesk
from winedesk import wait_until

ROOT = Path(__file__).resolve().parents[2]
MAKE_SETUP = ROOT / "installer" / "make_setup.py"
# The authoring kit's NSIS compiler for Windows, which make_setup.py runs under Wine.
KIT_MAKENSIS = winedesk.OUT / "kit" / "nsis" / "makensis.exe"
ANSI = "cp1252"
UNINSTALL_ROOT = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SETTINGS_ROOT = r"HKEY_CURRENT_USER\Software\Marrowind\Made with Lumivox"
DESKTOP = r"HKEY_CURRENT_USER\Control Panel\Desktop"
SYSTEM = winedesk.DRIVE_C / "windows" / "system32"
PROGRAM_FILES = winedesk.DRIVE_C / "Program Files"
WORK = winedesk.DRIVE_C / "installer-e2e"


def make_setup(title, songs=("juk00001.wav", "juk00002.wav"), description="Stars over a quiet sea.",
               tag="a", shape=("--shape", "cube", "--demo-pictures", "6", "--spin", "1,2,1"), options=(),
               makensis=None):
    """Builds "<title> Setup.exe" from a fresh package and `songs`; returns its path. `tag`
    keeps two builds of one title apart; `options` go to the command; `makensis` is the
    compiler (None: Linux's)."""
    work = winedesk.fresh_dir(WORK / tag)
    package = work / "package.dat"
    code, output = winedesk.run(winedesk.binary("writer/TrivoluxPack.exe"), winedesk.windows_path(package),
                                *shape, "--title", title, "--description", description)
    assert code == 0, f"TrivoluxPack failed ({code}): {output}"
    song_paths = []
    for number, name in enumerate(songs, start=1):
        song = work / name
        subprocess.run(["sox", "-q", "-n", "-r", "22050", "-c", "1", str(song), "synth", "1", "sine",
                        str(220 * number), "vol", "0.2"], check=True)
        song_paths.append(song)
    done = subprocess.run([sys.executable, str(MAKE_SETUP), str(package), *map(str, song_paths),
                           "--out", str(work), "--programs", str(winedesk.OUT), "--version", "2.1", *options,
                           *(("--makensis", str(makensis)) if makensis else ())],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert done.returncode == 0, done.stderr
    setup = work / f"{title} Setup.exe"
    assert Path(done.stdout.strip()) == setup and setup.is_file()
    return setup


class Installation:
    """Where the setup program of `title` puts things."""

    def __init__(self, title):
        self.title = title
        self.saver = SYSTEM / f"{title}.scr"
        self.folder = PROGRAM_FILES / title
        self.entry = rf"{UNINSTALL_ROOT}\{title}"
        self.settings = rf"{SETTINGS_ROOT}\{title}"

    def kib(self):
        """What the installed files take, in KiB, each rounded up: the entry's EstimatedSize."""
        files = [self.saver, *self.folder.iterdir()]
        return sum(-(-path.stat().st_size // 1024) for path in files)

    def log_lines(self):
        return (self.folder / "INSTALL.LOG").read_bytes().decode(ANSI).split("\r\n")

    def expected_log(self, songs):
        folder = winedesk.windows_path(self.folder)
        return [winedesk.windows_path(self.saver), rf"{folder}\{self.title}.dat",
                *(rf"{folder}\{song}" for song in songs), rf"{folder}\Volusweep.exe", ""]

    def uninstall_command(self):
        """The uninstall entry's UninstallString, split as Windows splits a command line."""
        command = registry_values(self.entry)["UninstallString"]
        assert command.startswith('"'), command
        program, rest = command[1:].split('"', 1)
        return program, rest.split()

    def uninstall_silently(self):
        program, arguments = self.uninstall_command()
        # From the C: drive, as Explorer starts it.
        code, _ = winedesk.run(program, *arguments, "/S", cwd=winedesk.DRIVE_C)
        assert code == 0
        assert wait_until(lambda: not self.folder.exists() and not winedesk.self_removal_scripts(), 30), \
            f"left behind: {sorted(p.name for p in self.folder.iterdir()) if self.folder.exists() else 'the script'}"


def install_silently(setup, status=0):
    code, _ = winedesk.run(setup, "/S", cwd=winedesk.DRIVE_C, timeout=120)
    assert code == status


def export_registry(key):
    """`regedit /e` of `key`: a dict of key path -> {value line}, or {} when it is missing."""
    export = WORK / "export.reg"
    export.parent.mkdir(parents=True, exist_ok=True)
    export.unlink(missing_ok=True)
    winedesk.run("regedit", "/e", winedesk.windows_path(export), key, timeout=120)
    if not export.exists():
        return {}
    keys, current = {}, None
    for line in export.read_bytes().decode("utf-16").splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], set())
        elif current is not None and line:
            current.add(line)
    export.unlink()
    return keys


def registry_values(key):
    """The string and number values of one key, by name (regedit's own quoting undone)."""
    values = {}
    for line in export_registry(key).get(key, ()):
        name, _, data = line.partition("=")
        name = name.strip('"')
        if data.startswith("dword:"):
            values[name] = int(data[6:], 16)
        else:
            values[name] = data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    return values


def x_name_pattern(text):
    """`text` as an exact match for xdotool's regular expressions."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)
