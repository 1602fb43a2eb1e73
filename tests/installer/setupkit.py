"""Setup programs for the installer's end-to-end tests: a package and its setup program
made by the authoring kit's TrivoluxPack.exe --setup, songs made by sox, and what an
installation leaves in the prefix, read back as a user's tools would (files, `regedit /e`)."""
import subprocess
import tempfile
from pathlib import Path

import winedesk
from winedesk import wait_until

ROOT = Path(__file__).resolve().parents[2]
KIT = winedesk.OUT / "kit"
KIT_MAKENSIS = KIT / "nsis" / "makensis.exe"
ANSI = "cp1252"
UNINSTALL_ROOT = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SETTINGS_ROOT = r"HKEY_CURRENT_USER\Software\Marrowind\Made with Lumivox"
DESKTOP = r"HKEY_CURRENT_USER\Control Panel\Desktop"
SYSTEM = winedesk.DRIVE_C / "windows" / "system32"
PROGRAM_FILES = winedesk.DRIVE_C / "Program Files"
WORK = winedesk.DRIVE_C / "installer-e2e"
CUBE = ("--shape", "cube", "--demo-pictures", "6", "--spin", "1,2,1")


def pack(*args, kit=KIT, timeout=180):
    """The TrivoluxPack.exe of the authoring kit (or of another folder laid out as one) run
    to its end: its exit code, standard output and standard error."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(["wine", str(kit / "TrivoluxPack.exe"), *map(str, args)], stdout=out, stderr=err,
                              timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode(errors="replace"), err.read().decode(errors="replace")


def tone(path, number, kind="wav"):
    """A short sine tone at `path`: a WAV from sox, or that WAV as an MP3 from lame."""
    wav = path.with_suffix(".wav") if kind == "mp3" else path
    subprocess.run(["sox", "-q", "-n", "-r", "22050", "-c", "1", str(wav), "synth", "1", "sine",
                    str(220 * number), "vol", "0.2"], check=True)
    if kind == "mp3":
        subprocess.run(["lame", "--quiet", str(wav), str(path)], check=True)
        wav.unlink()
    return path


def installed_songs(kinds, shuffled=False):
    """The names the setup program gives songs of these kinds ("wav", "mp3"), in order."""
    pattern = "juk_{:04}.{}" if shuffled else "juk{:05}.{}"
    return [pattern.format(number, kind) for number, kind in enumerate(kinds, start=1)]


def make_setup(title, songs=("first tone.wav", "second tone.wav"), description="Stars over a quiet sea.",
               tag="a", shape=CUBE, options=()):
    """Builds "<title> Setup.exe" from a fresh package (kept as package.dat beside it) and
    songs of these file names (an .mp3 one is an MP3); returns its path. `tag` keeps two
    builds of one title apart; `options` go to the command."""
    work = winedesk.fresh_dir(WORK / tag)
    arguments = []
    for number, name in enumerate(songs, start=1):
        song = tone(work / name, number, "mp3" if name.endswith(".mp3") else "wav")
        arguments += ["--song", winedesk.windows_path(song)]
    code, output, errors = pack(winedesk.windows_path(work / "package.dat"), "--setup", winedesk.windows_path(work),
                                *shape, "--title", title, "--description", description, *arguments,
                                "--version", "2.1", *options)
    assert code == 0, f"TrivoluxPack failed ({code}): {output}{errors}"
    setup = work / f"{title} Setup.exe"
    assert setup.is_file(), output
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
