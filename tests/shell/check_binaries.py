"""The shipped programs are single self-contained files: they import only system DLLs,
the saver exports its two entry points and declares itself DPI-aware."""
import re
import subprocess
import sys
from pathlib import Path

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comctl32.dll",
               "winmm.dll", "opengl32.dll", "glu32.dll", "msvcrt.dll", "comdlg32.dll"}


def pe_dump(path):
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(path)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def imports(dump):
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}


def main(out):
    out = Path(out)
    failures = []
    saver = out / "shell" / "Trivolux.scr"
    dump = pe_dump(saver)
    foreign = imports(dump) - SYSTEM_DLLS
    if foreign:
        failures.append(f"Trivolux.scr imports non-system DLLs: {sorted(foreign)}")
    for export in ("ScreenSaverProc", "ScreenSaverConfigureDialog"):
        if not re.search(rf"\]\s+{export}\b", dump):
            failures.append(f"Trivolux.scr does not export {export}")
    if b"<dpiAware" not in saver.read_bytes():
        failures.append("Trivolux.scr carries no DPI-aware manifest")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("Trivolux.scr: system DLLs only, both entry points exported, DPI-aware")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
