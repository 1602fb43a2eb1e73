"""The shipped programs are single self-contained files: they import only system DLLs,
the saver exports its two entry points and declares itself DPI-aware. So are the Windows
programs of NSIS in the authoring kit (its compiler, stubs, plug-ins and page resources):
the kit needs nothing installed beside it."""
import re
import subprocess
import sys
from pathlib import Path

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comctl32.dll",
               "winmm.dll", "opengl32.dll", "glu32.dll", "msvcrt.dll", "comdlg32.dll", "ole32.dll",
               "oleaut32.dll", "shlwapi.dll", "version.dll"}
# The kit's NSIS programs; its stubs carry no extension.
KIT_NSIS_PROGRAMS = ("makensis.exe", "Bin/makensis.exe", "Plugins/*/*.dll", "Stubs/*-*", "Contrib/UIs/*.exe")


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
    nsis = out / "kit" / "nsis"
    programs = sorted({path for pattern in KIT_NSIS_PROGRAMS for path in nsis.glob(pattern)})
    if not any(path.name == "makensis.exe" for path in programs):
        failures.append(f"the authoring kit has no makensis.exe in {nsis}")
    for program in programs:
        foreign = imports(pe_dump(program)) - SYSTEM_DLLS
        if foreign:
            failures.append(f"kit/nsis/{program.relative_to(nsis)} imports non-system DLLs: {sorted(foreign)}")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("Trivolux.scr: system DLLs only, both entry points exported, DPI-aware; "
              f"the kit's {len(programs)} NSIS programs: system DLLs only")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
