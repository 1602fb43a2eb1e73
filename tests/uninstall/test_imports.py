"""Volusweep.exe is one self-contained file that needs only the core system DLLs."""
import subprocess

import winedesk

# The static C runtime still calls into the system's msvcrt.dll.
ALLOWED = {"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll", "msvcrt.dll"}


def imported_dlls(program):
    text = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(program)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    return {line.split("DLL Name:")[1].strip() for line in text.splitlines() if "DLL Name:" in line}


def test_volusweep_imports_only_core_system_dlls():
    dlls = imported_dlls(winedesk.binary("uninstall/Volusweep.exe"))
    assert {"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll"} <= dlls <= ALLOWED
