"""An installed saver for the uninstaller's end-to-end tests, and the user's side of a run.

The layout is what an installer leaves: the saver file in a system folder (beside another
saver that is not ours), the install folder with the package, the songs, INSTALL.LOG and
the uninstaller, the uninstall entry with its seven values and the settings key with its
three. Every path is below the Wine prefix's C: drive; the uninstaller runs with its
current directory there. Its self-removal script goes to the account's temporary folder.
"""
import shutil

import winedesk
from winedesk import self_removal_scripts as scripts, wait_until  # noqa: F401 (the tests import them from here)

ANSI = "cp1252"
UNINSTALL_ROOT = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SETTINGS_ROOT = r"HKCU\Software\Marrowind\Made with Lumivox"
E2E_ROOT = winedesk.DRIVE_C / "uninstall-e2e"


class InstalledSaver:
    def __init__(self, case, name="Night Sky", install_folder="Savers/Night Sky", extension=".scr",
                 uninstaller="uninstall/Volusweep.exe"):
        self.root = winedesk.fresh_dir(E2E_ROOT / case)
        self.name = name
        self.system = self.root / "windows"
        self.folder = self.root / install_folder
        self.system.mkdir(parents=True)
        self.folder.mkdir(parents=True)
        self.saver = self.system / f"{name}{extension}"
        self.bystander = self.system / "Other Saver.scr"
        self.package = self.folder / f"{name}.dat"
        self.songs = [self.folder / "juk00001.wav", self.folder / "juk00002.mid"]
        self.uninstaller = self.folder / "Volusweep.exe"
        self.log = self.folder / "INSTALL.LOG"
        self.processes = []
        for path in [self.saver, self.bystander, self.package, *self.songs]:
            path.write_bytes(path.name.encode() * 16)
        self.uninstaller.write_bytes(winedesk.binary(uninstaller).read_bytes())
        self.write_log([self.saver, self.package, *self.songs])
        suffix = "" if extension.lower() == ".scr" else "P"
        self.entry = rf"{UNINSTALL_ROOT}\{name}{suffix}"
        self.settings = rf"{SETTINGS_ROOT}\{name}"
        self.other_entry = rf"{UNINSTALL_ROOT}\{name}{'' if suffix else 'P'}"
        self.import_registry()

    def write_log(self, paths, tail=b""):
        lines = [winedesk.windows_path(p).encode(ANSI) for p in paths]
        self.log.write_bytes(b"".join(line + b"\r\n" for line in lines) + tail)

    def import_registry(self):
        """The two keys of the saver, and the entry under the other name (with or without
        "P") that belongs to another program and must stay."""
        location = winedesk.windows_path(self.folder)
        uninstall_string = winedesk.windows_path(self.uninstaller)
        text = "Windows Registry Editor Version 5.00\r\n\r\n"
        for key in (self.entry, self.other_entry):
            text += (f"[{long_root(key)}]\r\n"
                     f"\"DisplayName\"=\"{reg_string(self.name)}\"\r\n"
                     f"\"UninstallString\"=\"{reg_string(uninstall_string)}\"\r\n"
                     f"\"InstallLocation\"=\"{reg_string(location)}\"\r\n"
                     f"\"DisplayIcon\"=\"{reg_string(winedesk.windows_path(self.saver))}\"\r\n"
                     "\"Publisher\"=\"Marrowind\"\r\n"
                     "\"VersionMajor\"=dword:00000002\r\n"
                     "\"VersionMinor\"=dword:00000001\r\n\r\n")
        text += (f"[{long_root(self.settings)}]\r\n"
                 "\"Sound\"=dword:00000000\r\n\"Duration\"=dword:0000001e\r\n\"Resize\"=dword:00000001\r\n")
        reg_file = self.root / "install.reg"
        reg_file.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
        code, _ = winedesk.run("regedit", "/s", winedesk.windows_path(reg_file))
        reg_file.unlink()
        assert code == 0 and key_exists(self.entry) and key_exists(self.settings)

    def remove(self):
        """Takes away whatever of the installation a test left: runs, files and keys."""
        for process in self.processes:
            winedesk.stop(process)
        for key in (self.entry, self.other_entry, self.settings):
            winedesk.reg("delete", key, "/f")
        shutil.rmtree(self.root, ignore_errors=True)

    def files(self):
        """Every file and folder below the case's root, with the content of each file."""
        return {str(p.relative_to(self.root)): (p.read_bytes() if p.is_file() else None)
                for p in sorted(self.root.rglob("*"))}

    def registry(self):
        return {key: winedesk.reg("query", key) for key in (self.entry, self.other_entry, self.settings)}

    def start(self, *arguments):
        """Starts the uninstaller as Explorer would: by its Windows path, from C:."""
        process = winedesk.start(winedesk.windows_path(self.uninstaller), *arguments, cwd=self.root)
        self.processes.append(process)
        return process

    def run(self, *arguments, timeout=60):
        return winedesk.run(winedesk.windows_path(self.uninstaller), *arguments, cwd=self.root,
                            timeout=timeout)


def long_root(key):
    return key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\").replace("HKCU\\", "HKEY_CURRENT_USER\\")


def reg_string(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def key_exists(key):
    return winedesk.reg("query", key)[0] == 0


def message_text(caption):
    """The text of the message box that shows `caption`, read inside Wine."""
    code, text = winedesk.run(winedesk.binary("tests/uninstall/msgboxtext.exe"), caption)
    assert code == 0, f"no message box {caption!r}"
    return text


def answer(caption, key):
    """Waits for the message box `caption`, reads its text and answers it with `key`
    ("y", "n" or "Return"); returns the text."""
    windows = winedesk.find_windows(caption)
    assert windows, f"no message box {caption!r} appeared"
    text = message_text(caption)
    winedesk.xdotool("windowfocus", "--sync", windows[0])
    winedesk.xdotool("key", key)
    assert wait_until(lambda: not winedesk.find_windows(caption, timeout=0)), f"{caption!r} did not close"
    return text


def removed_by_script(saver):
    """Waits (bounded) until the script has deleted the uninstaller, then itself."""
    return wait_until(lambda: not saver.uninstaller.exists() and not scripts())
