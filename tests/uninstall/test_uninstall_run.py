"""The uninstaller run as a user runs it: asks, deletes what INSTALL.LOG lists and the two
registry keys, reports leftovers, and refuses unusable logs and denied access unchanged."""
import pytest

import saverkit
import winedesk
from installed_saver import (ANSI, InstalledSaver, answer, key_exists, removed_by_script, scripts,
                             wait_until)

NOT_REMOVED = "Program not removed"
ADMINISTRATOR = ("This software was installed under an account with administrator rights. You should "
                 "log onto an account with administrator rights to uninstall this software.")


@pytest.fixture
def installed(request):
    for script in scripts():
        script.unlink()
    made = []

    def install(**layout):
        saver = InstalledSaver(request.node.name.replace("[", "-").rstrip("]"), **layout)
        made.append(saver)
        return saver

    yield install
    for saver in made:
        saver.remove()


def assert_removed(saver, also_gone=()):
    for path in [saver.saver, saver.package, *saver.songs, saver.log, *also_gone]:
        assert not path.exists(), path
    assert saver.bystander.exists()
    assert not key_exists(saver.entry) and not key_exists(saver.settings)
    assert key_exists(saver.other_entry)


def leftover_text(saver):
    return ("Not all files associated with this program were deleted.  For a list of files that were "
            f"added after installation, look in the directory '{winedesk.windows_path(saver.folder)}'.")


@pytest.mark.parametrize("arguments", [(), ("/x", "-S")], ids=["no-arguments", "slash-before-dash-s"])
def test_normal_run_asks_and_no_changes_nothing(installed, arguments):
    saver = installed()
    files, registry = saver.files(), saver.registry()
    run = saver.start(*arguments)
    text = answer("Confirm File Deletion", "n")
    assert text == "Are you sure you want to completely remove Night Sky and all of its components?"
    assert winedesk.wait_exit(run) == 0
    assert saver.files() == files and saver.registry() == registry
    assert not scripts()


def test_normal_run_yes_reports_leftovers_then_removal_and_goes(installed):
    saver = installed()
    (saver.folder / "notes.txt").write_bytes(b"added after installation")
    run = saver.start()
    answer("Confirm File Deletion", "y")
    assert answer("Not all files deleted", "Return") == leftover_text(saver)
    assert answer("Program Removed", "Return") == "The program has been removed."
    assert winedesk.wait_exit(run) == 0
    assert_removed(saver)
    assert removed_by_script(saver)
    assert sorted(p.name for p in saver.folder.iterdir()) == ["notes.txt"]


def test_silent_run_removes_exactly_what_is_listed_and_then_itself(installed):
    saver = installed()
    # A 300-character token is cut to 259 characters that name this file, which nobody
    # listed: it stays, and the token after the cut one is still read and deleted.
    stem = winedesk.windows_path(saver.system) + "\\"
    cut = saver.system / ("L" * (259 - len(stem)))
    cut.write_bytes(b"long")
    long_token = (stem + cut.name + "X" * (300 - 259)).encode()
    last = saver.folder / "juk00003.wav"
    last.write_bytes(b"song")
    saver.write_log([saver.saver, saver.package, *saver.songs],
                    tail=long_token + b"\r\n" + winedesk.windows_path(last).encode() + b"\r\n")
    assert saver.run("/S") == (0, "")
    assert_removed(saver, also_gone=[last])
    assert cut.exists()
    assert removed_by_script(saver)
    assert wait_until(lambda: not saver.folder.exists())
    assert saver.folder.parent.exists()


DESKTOP = r"HKCU\Control Panel\Desktop"


def with_variable(path):
    """`path` as an expandable string names it: by the variable of its drive."""
    return path.replace("C:", "%SystemDrive%", 1)


@pytest.mark.parametrize("kind, choice, forgotten", [
    ("REG_SZ", lambda saver: winedesk.windows_path(saver.saver), True),
    ("REG_SZ", lambda saver: winedesk.windows_path(saver.saver).upper(), True),
    ("REG_SZ", lambda saver: winedesk.windows_path(saver.bystander), False),
    ("REG_EXPAND_SZ", lambda saver: winedesk.windows_path(saver.saver), True),
    ("REG_EXPAND_SZ", lambda saver: with_variable(winedesk.windows_path(saver.saver)), True),
    ("REG_EXPAND_SZ", lambda saver: with_variable(winedesk.windows_path(saver.bystander)), False),
], ids=["this-saver", "this-saver-in-capitals", "another-file", "expandable-this-saver",
        "expandable-this-saver-by-variable", "expandable-another-file"])
def test_the_desktop_forgets_the_removed_saver_but_not_another(installed, kind, choice, forgotten):
    saver = installed()
    chosen = choice(saver)
    winedesk.reg("add", DESKTOP, "/v", "SCRNSAVE.EXE", "/t", kind, "/d", chosen, "/f")
    winedesk.reg("add", DESKTOP, "/v", "ScreenSaveActive", "/d", "1", "/f")
    try:
        assert saver.run("/S") == (0, "")
        assert winedesk.reg_value(DESKTOP, "SCRNSAVE.EXE") == (None if forgotten else chosen)
        assert winedesk.reg_value(DESKTOP, "ScreenSaveActive") == "1"
    finally:
        winedesk.reg("delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")


@pytest.mark.parametrize("before, chosen, switch_after", [
    ("", "saver", None), ("0", "saver", "0"), ("0", "bystander", "1"),
], ids=["missing-before-setup", "off-before-setup", "another-saver-chosen"])
def test_a_switch_the_setup_turned_on_goes_back_with_its_saver(installed, before, chosen, switch_after):
    # The setup program keeps the switch as it found it in the entry when it turned it on.
    saver = installed()
    winedesk.reg("add", saver.entry, "/v", "ScreenSaveActiveBeforeSetup", "/d", before, "/f")
    winedesk.reg("add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", winedesk.windows_path(getattr(saver, chosen)), "/f")
    winedesk.reg("add", DESKTOP, "/v", "ScreenSaveActive", "/d", "1", "/f")
    try:
        assert saver.run("/S") == (0, "")
        assert winedesk.reg_value(DESKTOP, "ScreenSaveActive") == switch_after
    finally:
        for value in ("SCRNSAVE.EXE", "ScreenSaveActive"):
            winedesk.reg("delete", DESKTOP, "/v", value, "/f")


MAKER = r"HKCU\Software\Marrowind"
SETTINGS_ROOT = rf"{MAKER}\Made with Lumivox"

# What else the maker's keys hold besides this saver's settings: (reg add arguments, the
# keys that stay).
BESIDE_THE_SETTINGS = {
    "nothing": ([], []),
    "another-savers-settings": ([rf"{SETTINGS_ROOT}\Morning Sea", "/v", "Sound", "/t", "REG_DWORD", "/d", "1"],
                                [SETTINGS_ROOT, MAKER]),
    # A package without a title keeps its settings in the root itself.
    "settings-of-a-saver-without-title": ([SETTINGS_ROOT, "/v", "Sound", "/t", "REG_DWORD", "/d", "0"],
                                          [SETTINGS_ROOT, MAKER]),
    "another-product-of-the-maker": ([rf"{MAKER}\Atlas", "/v", "Seen", "/d", "1"], [MAKER]),
}


@pytest.mark.parametrize("beside, staying", BESIDE_THE_SETTINGS.values(), ids=BESIDE_THE_SETTINGS.keys())
def test_our_keys_go_with_everything_under_them_and_empty_maker_keys_with_them(installed, beside, staying):
    saver = installed()
    # What a later version or a tool may have added.
    winedesk.reg("add", saver.entry + r"\Components", "/v", "Count", "/t", "REG_DWORD", "/d", "2", "/f")
    winedesk.reg("add", saver.entry, "/v", "EstimatedSize", "/t", "REG_DWORD", "/d", "4096", "/f")
    winedesk.reg("add", saver.settings + r"\Monitors\2", "/v", "Resize", "/t", "REG_DWORD", "/d", "0", "/f")
    if beside:
        winedesk.reg("add", *beside, "/f")
    try:
        assert saver.run("/S") == (0, "")
        assert_removed(saver)
        for key in (SETTINGS_ROOT, MAKER):
            assert key_exists(key) == (key in staying), key
        assert removed_by_script(saver)
    finally:
        winedesk.reg("delete", MAKER, "/f")


def test_read_only_listed_files_are_deleted_and_the_listed_uninstaller_is_not_reported(installed):
    saver = installed()
    # As the setup program writes it: the uninstaller is listed last; the script takes it.
    saver.write_log([saver.saver, saver.package, *saver.songs, saver.uninstaller])
    for path in (saver.saver, saver.package):
        path.chmod(0o444)
    assert saver.run("/S") == (0, "")
    assert_removed(saver)
    assert removed_by_script(saver)
    assert wait_until(lambda: not saver.folder.exists())


def listed_files_left_text(*paths):
    return ("Not all files associated with this program were deleted.  These files could not be deleted; "
            "close any program that uses them and delete them yourself:\n"
            + "".join("\n" + winedesk.windows_path(path) for path in paths))


@pytest.mark.parametrize("arguments", [("/S",), ()], ids=["silent", "normal"])
def test_a_listed_file_in_use_is_named_to_the_user(installed, arguments):
    """The saver's own settings dialog holds its file; the rest goes as ever."""
    saver = installed()
    saver.saver.write_bytes(winedesk.binary("shell/Trivolux.scr").read_bytes())
    saver.package.unlink()  # the fixture's stand-in, which the writer would not replace
    saverkit.write_package(saver.package, "--title", saver.name)
    dialog = winedesk.start(winedesk.windows_path(saver.saver), "/c", cwd=saver.root)
    saver.processes.append(dialog)
    assert winedesk.find_windows(f"{saver.name} Screen Saver"), "the saver's settings dialog did not open"
    run = saver.start(*arguments)
    if not arguments:
        answer("Confirm File Deletion", "y")
    assert answer("Not all files deleted", "Return") == listed_files_left_text(saver.saver)
    if not arguments:
        assert answer("Program Removed", "Return") == "The program has been removed."
    assert winedesk.wait_exit(run) == 0
    assert saver.saver.exists()
    assert not saver.package.exists() and not any(song.exists() for song in saver.songs)
    assert not key_exists(saver.entry) and not key_exists(saver.settings)
    assert removed_by_script(saver)


def test_tokens_that_are_no_full_paths_are_never_deleted(installed):
    saver = installed()
    # Each names an existing file relative to the uninstaller's current folder, the root.
    relative = {"sentinel.txt": saver.root / "sentinel.txt",
                r"windows\x.txt": saver.system / "x.txt",
                rf"..\{saver.root.name}\up-and-back.txt": saver.root / "up-and-back.txt",
                "C:on-drive.txt": saver.root / "on-drive.txt",
                rf"\{saver.root.parent.name}\{saver.root.name}\rooted.txt": saver.root / "rooted.txt"}
    for path in relative.values():
        path.write_bytes(b"not a listed full path")
    saver.write_log([saver.saver, saver.package, *saver.songs],
                    tail=b"".join(token.encode() + b"\r\n" for token in relative))
    assert saver.run("/S") == (0, "")
    assert_removed(saver)
    for token, path in relative.items():
        assert path.exists(), token
    assert removed_by_script(saver)


def test_folder_the_ansi_code_page_lacks_is_not_read_as_its_look_alike(installed):
    """The code page holds "Łódź" only as "Lódz": the uninstaller in the first folder must
    not take the log of the saver installed in the second."""
    other = installed(install_folder="Savers/Lódz")
    ours = other.root / "Savers" / "Łódź"
    ours.mkdir()
    (ours / "Volusweep.exe").write_bytes(other.uninstaller.read_bytes())
    files, registry = other.files(), other.registry()
    run = winedesk.start(winedesk.windows_path(ours / "Volusweep.exe"), "/S", cwd=other.root)
    other.processes.append(run)
    assert answer("Error!!!", "Return") == NOT_REMOVED
    assert winedesk.wait_exit(run) == 0
    assert other.files() == files and other.registry() == registry
    assert not scripts()


def test_non_screen_saver_entry_takes_p_and_settings_do_not(installed):
    saver = installed(name="Night Tool", extension=".exe")
    assert saver.entry.endswith(r"\Night ToolP") and saver.settings.endswith(r"\Night Tool")
    assert saver.run("-s")[0] == 0
    assert_removed(saver)
    assert removed_by_script(saver)


@pytest.mark.parametrize("extras, message", [(["notes.txt", "Extra/", "more.txt"], True), ([".keep"], False)],
                         ids=["files-and-folder", "dot-name-not-counted"])
def test_leftovers_give_one_message_and_the_folder_stays(installed, extras, message):
    saver = installed()
    for extra in extras:
        path = saver.folder / extra
        path.mkdir() if extra.endswith("/") else path.write_bytes(b"mine")
    run = saver.start("/S")
    if message:
        assert answer("Not all files deleted", "Return") == leftover_text(saver)
    # A second message would keep the uninstaller from ending.
    assert winedesk.wait_exit(run) == 0
    assert_removed(saver)
    assert removed_by_script(saver)
    assert sorted(p.name for p in saver.folder.iterdir()) == sorted(e.rstrip("/") for e in extras)


def cut_saver_token(saver):
    """A 300-character first token whose first 259 characters would name an installed
    saver of their own, "LLL...L.scr", that nobody listed."""
    stem = winedesk.windows_path(saver.system) + "\\"
    cut = saver.system / ("L" * (259 - len(stem) - len(".scr")) + ".scr")
    cut.write_bytes(b"not listed")
    return (stem + cut.name + "X" * (300 - 259)).encode() + b"\r\n"


# (log content, a function of the saver making it, or None for no log; whether the
# listed files follow it)
BAD_LOGS = {
    "missing": (None, False),
    "empty": (b"", False),
    "only-control-characters": (b"\r\n\t\x01\x7f\r\n\x00", False),
    "binary": (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01\x00", True),
    "bare-file-name": (b"Night Sky.scr\r\n", True),
    "no-extension": (b"C:\\Savers\\Night Sky\r\n", True),
    "no-name": (b"C:\\Savers\\.scr\r\n", True),
    "dot-only-in-a-folder": (b"C:\\Apps\\Saver.Pack\\Night Sky\r\n", True),
    "cut-first-token": (cut_saver_token, True),
}


@pytest.mark.parametrize("first, listed_after", BAD_LOGS.values(), ids=BAD_LOGS.keys())
def test_unusable_log_shows_not_removed_and_changes_nothing(installed, first, listed_after):
    saver = installed()
    if first is None:
        saver.log.unlink()
    else:
        saver.write_log([saver.saver, saver.package] if listed_after else [])
        first = first(saver) if callable(first) else first
        saver.log.write_bytes(first + saver.log.read_bytes())
    files, registry = saver.files(), saver.registry()
    run = saver.start("/S")
    assert answer("Error!!!", "Return") == NOT_REMOVED
    assert winedesk.wait_exit(run) == 0
    assert saver.files() == files and saver.registry() == registry
    assert not scripts()


# The saver's first line as the log may hold it, from the setup program's own form:
# whether the uninstaller takes it. Windows reads the refused ones as another file than
# their text names (a trailing space or dot dropped, "/" for "\\", a stream of the file
# after a ":"), or as a file relative to wherever the uninstaller was started: the file
# deleted and the keys named after the text would be different programs'.
FIRST_LINES = {
    "plain": (lambda line, saver: line, True),
    "trailing-space": (lambda line, saver: line + b" ", False),
    "trailing-dot": (lambda line, saver: line + b".", False),
    "forward-slash": (lambda line, saver: b"/".join(line.rsplit(b"\\", 1)), False),
    "byte-order-mark": (lambda line, saver: b"\xef\xbb\xbf" + line, False),
    # The extension would read ".scr:x", and the keys those of "Night SkyP".
    "stream-suffix": (lambda line, saver: line + b":x", False),
    "relative": (lambda line, saver: str(saver.saver.relative_to(saver.root)).replace("/", "\\").encode(ANSI),
                 False),
}


@pytest.mark.parametrize("first_line, taken", FIRST_LINES.values(), ids=FIRST_LINES.keys())
def test_first_line_names_the_deleted_file_and_the_keys_alike(installed, first_line, taken):
    saver = installed()
    # Another program's, named like ours: its entry "Night SkyP" and its file beside ours.
    theirs = saver.system / f"{saver.name}.exe"
    theirs.write_bytes(b"another program's")
    saver.write_log([saver.package, *saver.songs])
    line = first_line(winedesk.windows_path(saver.saver).encode(ANSI), saver)
    saver.log.write_bytes(line + b"\r\n" + saver.log.read_bytes())
    files, registry = saver.files(), saver.registry()
    run = saver.start("/S")
    if taken:
        assert winedesk.wait_exit(run) == 0
        assert_removed(saver)
        assert theirs.exists()
        assert removed_by_script(saver)
    else:
        assert answer("Error!!!", "Return") == NOT_REMOVED
        assert winedesk.wait_exit(run) == 0
        assert saver.files() == files and saver.registry() == registry
        assert not scripts()


def test_denied_uninstall_entry_shows_administrator_message_and_changes_nothing(installed):
    saver = installed(uninstaller="tests/uninstall/VolusweepDenied.exe")
    files, registry = saver.files(), saver.registry()
    run = saver.start("/S")
    assert answer("Error!!!", "Return") == ADMINISTRATOR
    assert winedesk.wait_exit(run) == 0
    assert saver.files() == files and saver.registry() == registry
    assert not scripts()


def foreign(saver, relative, content=None):
    """Someone else's file below the case's root, with content of its own."""
    path = saver.root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content or f"someone else's {relative}".encode())
    return path


def system_and_user_files(saver):
    """Stand-ins below the case's root: the prefix's own system files serve every test."""
    kernel = foreign(saver, "windows/system32/kernel32.dll")
    beside = foreign(saver, "windows/kernel32.dll")  # beside the saver, but not named as it
    thesis = foreign(saver, "users/Ann/Documents/thesis.docx")
    read_only = foreign(saver, "ro.txt")
    read_only.chmod(0o444)
    # The text starts in our folder; the file is the one beside the saver.
    up_and_out = winedesk.windows_path(saver.folder) + r"\..\..\windows\kernel32.dll"
    return ([kernel, thesis, read_only, up_and_out, saver.bystander, thesis],
            [kernel, thesis, read_only, beside, saver.bystander], [], False)


def links_out_of_our_folder(saver):
    documents = foreign(saver, "users/Ann/Documents/thesis.docx").parent
    notes = foreign(saver, "users/Ann/Documents/notes.txt")
    (saver.folder / "Docs").symlink_to(documents, target_is_directory=True)
    (saver.folder / "notes.txt").symlink_to(notes)
    through_link = winedesk.windows_path(saver.folder) + r"\Docs\thesis.docx"
    link_itself = winedesk.windows_path(saver.folder) + r"\notes.txt"
    # Wine shows a link to a file as the file it points at, so there the link stays as
    # well; the folder link is left in the folder, which the leftover message then names.
    return [through_link, link_itself], [through_link, link_itself], [], True


def folders(saver):
    """No folder goes by the log, and none is named: the uninstaller's own goes last."""
    listed = ["C:\\", r"C:\windows", winedesk.windows_path(saver.folder), winedesk.windows_path(saver.system)]
    return listed, [], [], False


def package_beside_the_saver_and_a_data_folder_elsewhere(saver):
    package = foreign(saver, "windows/Night Sky.dat")
    data = saver.root / "Data/Night Sky"
    song = foreign(saver, "Data/Night Sky/Songs/juk00009.wav")
    outside = foreign(saver, "Data/juk00010.wav")
    winedesk.reg("add", saver.entry, "/v", "InstallLocation", "/d", winedesk.windows_path(data), "/f")
    return [package, song, outside], [outside], [package, song], False


def setup_programs_log(saver):
    """Every line that a setup program writes, the uninstaller listed last."""
    return [saver.uninstaller], [], [], False


# What the log lists after the saver's own lines (paths, or Windows paths as text), which
# of them stay and are named, which go beside the saver's own, and whether the folder is
# left with something in it.
LISTED = {
    "system-user-read-only-and-twice-listed-files": system_and_user_files,
    "links-out-of-our-folder": links_out_of_our_folder,
    "drive-root-windows-and-other-folders": folders,
    "package-beside-the-saver-and-a-data-folder-elsewhere": package_beside_the_saver_and_a_data_folder_elsewhere,
    "setup-programs-log": setup_programs_log,
}


def as_listed(path):
    return path if isinstance(path, str) else winedesk.windows_path(path)


def left_alone_text(named):
    return ("These files are listed in the installation log but not part of the saver; left alone:\n"
            + "".join("\n" + as_listed(path) for path in named))


@pytest.mark.parametrize("case", LISTED.values(), ids=LISTED.keys())
def test_only_the_savers_listed_files_go_and_the_others_are_named(installed, case):
    saver = installed()
    listed, named, gone, folder_left = case(saver)
    saver.write_log([saver.saver, saver.package, *saver.songs], tail=b"".join(
        as_listed(path).encode(ANSI) + b"\r\n" for path in listed))
    others = {p: (p.read_bytes(), p.stat().st_mode) for p in saver.root.rglob("*")
              if p.is_file() and not p.is_symlink() and p not in gone and p.parent != saver.folder
              and p != saver.saver}
    run = saver.start("/S")
    if named:
        assert answer("Files left alone", "Return") == left_alone_text(named)
    if folder_left:
        assert answer("Not all files deleted", "Return") == leftover_text(saver)
    assert winedesk.wait_exit(run) == 0
    assert_removed(saver, also_gone=gone)
    for path, (content, mode) in others.items():
        assert path.read_bytes() == content and path.stat().st_mode == mode, path
    assert removed_by_script(saver)
