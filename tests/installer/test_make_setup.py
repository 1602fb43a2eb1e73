"""The author's command: a setup program named after the package's title, or a clear refusal
that writes nothing. Packages are laid out here byte by byte: the command reads them
itself, without Wine, and so does this test."""
import importlib.util
import os
import struct
import subprocess
import sys
from pathlib import Path

import pytest

MAKE_SETUP = Path(__file__).resolve().parents[2] / "installer" / "make_setup.py"
PROGRAMS = Path(os.environ.get("TRIVOLUX_OUT", Path(__file__).resolve().parents[2] / "build" / "out"))

SOI = b"\xff\xd8"
APP0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\0" + bytes(9)


def jpeg(frame=0xC0, components=3):
    """The head of a JPEG stream up to its frame header: what the command looks at."""
    body = struct.pack(">BHHB", 8, 48, 64, components) + b"".join(
        bytes([n + 1, 0x11, 0]) for n in range(components))
    return SOI + APP0 + bytes([0xFF, frame]) + struct.pack(">H", 2 + len(body)) + body + b"\xff\xd9"


def package(title=b"Night Sky", description=b"Stars over a quiet sea.", shape=6, count=None, pictures=None,
            offsets=None, cut=None):
    """A package; `offsets` replaces the directory's picture offsets, `cut` its length."""
    pictures = [jpeg()] * (shape or 1) if pictures is None else pictures
    settings = bytearray(18)
    settings[0] = shape
    struct.pack_into("<i", settings, 1, len(pictures) if count is None else count)
    head = bytearray(5632) + settings + struct.pack("<H", len(title)) + title
    head += struct.pack("<H", len(description)) + description
    at = len(head) + 8 * len(pictures)
    directory, streams = b"", b""
    for index, picture in enumerate(pictures):
        offset = at + len(streams) if offsets is None else offsets[index]
        directory += struct.pack("<II", offset, len(picture))
        streams += picture
    data = bytes(head) + directory + streams
    return data if cut is None else data[:cut]


def make_setup(tmp_path, data, *songs, programs=PROGRAMS, extra=(), locale="C.UTF-8", out=None):
    """Runs the command as on a machine of `locale` (whose code page is the default)."""
    if out is None:
        out = tmp_path / "out"
        out.mkdir()
    source = tmp_path / "saver.dat"
    if data is not None:
        source.write_bytes(data)
    done = subprocess.run([sys.executable, str(MAKE_SETUP), str(source), *map(str, songs), "--out", str(out),
                           "--programs", str(programs), *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=120, env={**os.environ, "LC_ALL": locale})
    return done, out


def song(tmp_path, name):
    path = tmp_path / name
    path.write_bytes(b"RIFF")
    return path


@pytest.mark.parametrize("title", ["Night Sky", "Nuits d'été", "Tom & Jerry's $5 ${Show} (1.2)",
                                   "${NSISDIR} $%HOME% $$", "T" * 100])
def test_builds_one_64_bit_setup_program_named_after_the_title(tmp_path, title):
    # A folder name that makensis would read as a variable or a define, were it not guarded.
    (tmp_path / "songs $1 ${x}").mkdir()
    done, out = make_setup(tmp_path, package(title.encode("cp1252")), song(tmp_path, "songs $1 ${x}/juk00001.wav"))
    assert done.returncode == 0, done.stderr
    setup = out / f"{title} Setup.exe"
    assert sorted(out.iterdir()) == [setup] and Path(done.stdout.strip()) == setup
    data = setup.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", data, pe + 4)[0] == 0x8664
    # The version resource holds the title as it stands: no NSIS variable or define took its "$".
    assert title.encode("utf-16-le") in data


def test_takes_every_jpeg_the_saver_shows(tmp_path):
    """The package writer stores progressive, arithmetic-coded and grayscale photos as they are."""
    pictures = [jpeg(frame=0xC2), jpeg(frame=0xC9), jpeg(components=1), jpeg(frame=0xC1), jpeg(), jpeg()]
    done, out = make_setup(tmp_path, package(pictures=pictures), song(tmp_path, "juk00001.wav"))
    assert done.returncode == 0, done.stderr
    assert (out / "Night Sky Setup.exe").exists()


# name: (package bytes, what the message names)
BAD_PACKAGES = {
    "too-short": (package(cut=4000), "too few"),
    "unknown-shape": (package(shape=3), "shape 3"),
    "empty-slideshow": (package(shape=0, pictures=[], count=0), "not 0"),
    "slideshow-over-1024": (package(shape=0, pictures=[jpeg()], count=1025), "not 1025"),
    "cut-in-description": (package(cut=5650 + 2 + 9 + 5), "inside its description"),
    "cut-in-directory": (package(cut=5650 + 2 + 9 + 2 + 23 + 20), "inside its picture directory"),
    "no-pictures": (package(offsets=[0] * 6), "no picture"),
    "picture-beyond-end": (package(offsets=[0, 0, 99999, 0, 0, 0]), "beyond the end"),
    "not-a-jpeg": (package(pictures=[b"GIF89a" + bytes(20)] * 6), "no JPEG stream"),
    "lossless-picture": (package(pictures=[jpeg(frame=0xC3)] * 6), "lossless"),
    "cmyk-picture": (package(pictures=[jpeg(components=4)] * 6), "4 colour components"),
    "empty-title": (package(title=b""), "title is empty"),
    "title-with-path": (package(title=b"Night/Sky"), "'/'"),
    "title-with-question": (package(title=b"Night Sky?"), "'?'"),
    "title-with-control": (package(title=b"Night\tSky"), "'\\t'"),
    "device-title": (package(title=b"Con"), "device name"),
    "title-ending-in-dot": (package(title=b"Night Sky."), "ends with a dot"),
    "title-with-outer-space": (package(title=b" Night Sky"), "begins or ends with a space"),
    # The words and the limit of TrivoluxPack's --title.
    "title-too-long": (package(title=b"T" * 101),
                       "its title is 101 bytes long; a saver's title, which names its files, holds at most 100"),
    "title-not-in-code-page": (package(title=b"Night \x81Sky"),
                               "its title: the byte 0x81 does not fit the ANSI code page 1252 (--codepage)"),
}


@pytest.mark.parametrize("data, named", BAD_PACKAGES.values(), ids=BAD_PACKAGES.keys())
def test_refuses_a_package_the_saver_cannot_use_and_writes_nothing(tmp_path, data, named):
    done, out = make_setup(tmp_path, data)
    assert done.returncode == 1
    assert named in done.stderr and "saver.dat" in done.stderr, done.stderr
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("songs, programs, named", [
    (["juk00001.wav", "missing:juk00002.wav"], None, "juk00002.wav is missing"),
    (["song one.wav"], None, "juk?????.*"),
    (["juk0001.wav"], None, "juk?????.*"),
    (["juk00001.wav", "other/JUK00001.wav"], None, "the same name"),
    ([], "empty", "Trivolux.scr is missing"),
    (['juk"0001.wav'], None, "its name holds '\"', which a file name cannot"),
    (["juk0001 .wav "], None, "its name begins or ends with a space"),
    (["jukПри01.wav"], None, '"П" (U+041F) does not fit the ANSI code page 1252 (--codepage)'),
], ids=["missing-song", "song-not-named-for-the-saver", "song-name-too-short", "two-songs-one-name",
        "programs-not-built", "song-name-no-windows-file-has", "song-name-ending-in-space",
        "song-name-beyond-the-code-page"])
def test_refuses_missing_or_unusable_files_and_writes_nothing(tmp_path, songs, programs, named):
    paths = []
    for name in songs:
        if name.startswith("missing:"):
            paths.append(tmp_path / name.split(":", 1)[1])
        else:
            (tmp_path / name).parent.mkdir(exist_ok=True)
            paths.append(song(tmp_path, name))
    if programs:
        (tmp_path / programs).mkdir()
    done, out = make_setup(tmp_path, package(), *paths, programs=tmp_path / programs if programs else PROGRAMS)
    assert done.returncode == 1
    assert named in done.stderr, done.stderr
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("locale, codepage", [("C.UTF-8", 1252), ("ru_RU.UTF-8", 1251), ("ja_JP.UTF-8", 932),
                                              ("zh_TW.UTF-8", 950), ("pl_PL", 1250)])
def test_reads_the_title_in_the_machines_code_page_unless_told(tmp_path, locale, codepage):
    """The machine's ANSI code page, as TrivoluxPack takes it by default (Wine's for the
    locale on Linux); --codepage names another."""
    title = {1252: "Caf\u00e9", 1251: "\u041f\u0440\u0438\u0432\u0435\u0442", 932: "\u5199\u771f",
             950: "\u5beb\u771f", 1250: "\u0141\u00f3d\u017a"}[codepage]
    done, out = make_setup(tmp_path, package(title.encode(f"cp{codepage}")), locale=locale)
    assert done.returncode == 0, done.stderr
    assert (out / f"{title} Setup.exe").exists()
    other = tmp_path / "other"
    other.mkdir()
    done, _ = make_setup(other, package("\u041f\u0440\u0438".encode("cp1251")), locale=locale,
                         extra=("--codepage", "1251"))
    assert done.returncode == 0, done.stderr


def test_makes_a_missing_output_folder_but_only_for_a_setup_program(tmp_path):
    out = tmp_path / "dist" / "savers"
    done, _ = make_setup(tmp_path, package(), out=out)
    assert done.returncode == 0, done.stderr
    assert (out / "Night Sky Setup.exe").is_file()
    refused = tmp_path / "refused"
    refused.mkdir()
    done, _ = make_setup(refused, package(title=b""), out=refused / "dist")
    assert done.returncode == 1
    assert not (refused / "dist").exists()


def test_the_title_limit_is_the_package_writers():
    """One limit for both: the package writer refuses the same titles (trivolux_pack_test)."""
    module_source = importlib.util.spec_from_file_location("make_setup", MAKE_SETUP)
    command = importlib.util.module_from_spec(module_source)
    module_source.loader.exec_module(command)
    writer = (MAKE_SETUP.parents[1] / "writer" / "PackageWriter.h").read_text()
    assert f"kMaxTitleLength = {command.MAX_TITLE_LENGTH};" in writer


@pytest.mark.parametrize("data, extra, named", [
    (None, (), "saver.dat is missing"),
    (package(), ("--makensis", "no-such-kit/makensis.exe"), "the makensis no-such-kit/makensis.exe is missing"),
], ids=["package", "compiler"])
def test_refuses_a_missing_package_or_compiler(tmp_path, data, extra, named):
    done, out = make_setup(tmp_path, data, extra=extra)
    assert done.returncode == 1 and named in done.stderr, done.stderr
    assert list(out.iterdir()) == []
