"""The authoring kit as an author unzips it: the programs as built, the NSIS parts as
cmake/setup.sh built them and no more than making a setup program reads, the zip holding
the very same files, and a compiler that runs under Wine from the kit's own folder and says
when a script fails. That it makes setup programs which install and uninstall is shown by
the setup cycle (test_setup_cycle.py)."""
import os
import subprocess
import zipfile
from pathlib import Path

import winedesk
from setupkit import KIT, KIT_MAKENSIS, ROOT, WORK, make_setup

NSIS = Path(os.environ["TRIVOLUX_NSIS"])
VERSION = os.environ["TRIVOLUX_VERSION"]
PROGRAMS = {"TrivoluxPack.exe": "writer/TrivoluxPack.exe", "Trivolux.scr": "shell/Trivolux.scr",
            "SaverIcon.ico": "shell/SaverIcon.ico", "Volusweep.exe": "uninstall/Volusweep.exe"}
# What the setup maker and NSIS itself look for by these names.
NSIS_LAYOUT = ("makensis.exe", "Bin/makensis.exe", "COPYING", "Stubs/uninst", "Stubs/lzma_solid-amd64-unicode",
               "Plugins/amd64-unicode/System.dll", "Include/MUI2.nsh", "Contrib/UIs/modern.exe")


def kit_files():
    return {str(path.relative_to(KIT)): path for path in KIT.rglob("*") if path.is_file()}


def test_the_kit_holds_the_programs_the_script_and_nsis_as_built():
    files = kit_files()
    assert {name.split("/")[0] for name in files} == {*PROGRAMS, "Saver.nsi", "READ-ME.txt", "nsis"}
    for name, built in PROGRAMS.items():
        assert files[name].read_bytes() == winedesk.binary(built).read_bytes(), name
    assert files["Saver.nsi"].read_bytes() == (ROOT / "installer" / "Saver.nsi").read_bytes()
    nsis = {name[len("nsis/"):]: path for name, path in files.items() if name.startswith("nsis/")}
    assert set(NSIS_LAYOUT) <= set(nsis)
    for name, path in nsis.items():
        assert path.read_bytes() == (NSIS / name).read_bytes(), name
    read_me = files["READ-ME.txt"].read_bytes().decode("ascii")
    assert f"Trivolux {VERSION} authoring kit" in read_me and "TrivoluxPack.exe --setup OUTDIR" in read_me
    assert "\n" not in read_me.replace("\r\n", ""), "READ-ME.txt has lines that Notepad would not end"


def test_the_zip_holds_exactly_the_kit():
    files = kit_files()
    with zipfile.ZipFile(winedesk.OUT / f"Trivolux-Authoring-{VERSION}.zip") as archive:
        names = [name for name in archive.namelist() if not name.endswith("/")]
        assert sorted(names) == sorted(files)
        for name in names:
            assert archive.read(name) == files[name].read_bytes(), name


def test_the_kit_compiler_names_its_source_package_and_reports_a_failing_script():
    # The marker's second line names the source package's version; makensis says its own.
    version = (NSIS / ".built").read_text().splitlines()[1].split(" ", 1)[1]
    code, output = winedesk.run(KIT_MAKENSIS, "-VERSION")
    assert (code, output.strip()) == (0, f"v{version}")
    script = winedesk.fresh_dir(WORK / "kit") / "broken.nsi"
    script.write_text("Unicode true\nTarget amd64-unicode\nNoSuchCommand\n")
    code, output = winedesk.run(KIT_MAKENSIS, "-V2", winedesk.windows_path(script), errors=True)
    assert code == 1, output
    assert 'Invalid command: "NoSuchCommand"' in output


def test_making_a_setup_program_reads_every_nsis_file_of_the_kit():
    # Under Wine the server opens a program's files, not the program: the file system tells.
    nsis = KIT / "nsis"
    WORK.mkdir(parents=True, exist_ok=True)
    log = WORK / "opened.txt"
    watcher = subprocess.Popen(["inotifywait", "-m", "-r", "-e", "open", "--format", "%w%f", "-o", str(log),
                                str(nsis)], stderr=subprocess.PIPE, text=True)
    try:
        while "Watches established" not in watcher.stderr.readline():
            assert watcher.poll() is None, "inotifywait did not start"
        make_setup("Night Sky", tag="watched")
    finally:
        watcher.terminate()
        watcher.wait()
    opened = {str(Path(line).relative_to(nsis)) for line in log.read_text().splitlines()}
    files = {str(path.relative_to(nsis)) for path in nsis.rglob("*") if path.is_file()}
    assert files - opened == {"COPYING"}
