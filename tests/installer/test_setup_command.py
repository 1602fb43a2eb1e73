"""The author's command, TrivoluxPack.exe --setup from the authoring kit: a setup program
named after the package's title, or a clear refusal that writes nothing. Packages for
--from are laid out here byte by byte around real JPEG streams, so that each shows the
one fault it is about."""
import shutil
import struct
import subprocess

import pytest

import winedesk
from setupkit import KIT, WORK, pack, tone

SETUP_WORK = WORK / "command"


@pytest.fixture
def work():
    return winedesk.fresh_dir(SETUP_WORK)


def jpeg(*options):
    """A small real JPEG stream from ImageMagick (`options` before the output)."""
    return subprocess.run(["convert", "-size", "16x16", "gradient:red-blue", *options, "jpeg:-"],
                          stdout=subprocess.PIPE, check=True).stdout


def with_frame(stream, marker):
    """`stream` with its frame header's marker changed to `marker` (0xC1, 0xC3, ...)."""
    at = stream.index(b"\xff\xc0")
    return stream[:at + 1] + bytes([marker]) + stream[at + 2:]


def package(title=b"Night Sky", description=b"Stars over a quiet sea.", shape=6, count=None, pictures=None,
            offsets=None, cut=None):
    """A package; `offsets` replaces the directory's picture offsets, `cut` its length."""
    pictures = [BASELINE] * (shape or 1) if pictures is None else pictures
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


BASELINE = jpeg()


def setup_from(work, data, *options, out=None):
    """--from a package of these bytes (none: no file) into `out` (default: work/out, made
    here): the run's exit code, output and errors, and the folder."""
    if out is None:
        out = work / "out"
        out.mkdir()
    source = work / "saver.dat"
    if data is not None:
        source.write_bytes(data)
    code, output, errors = pack("--from", winedesk.windows_path(source), "--setup", winedesk.windows_path(out),
                                *options)
    return code, output, errors, out


def songs(work, *names):
    """Song files of these names, each a real WAV (or MP3, by its name) unless it says
    otherwise; '/' in a name makes its folder."""
    paths = []
    for number, name in enumerate(names, start=1):
        path = work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if name.endswith((".wav", ".mp3")) and "not-a-song" not in name:
            tone(path, number, name[-3:])
        else:
            path.write_bytes(b"not a song at all")
        paths.append(path)
    return paths


@pytest.mark.parametrize("title", ["Night Sky", "Nuits d'été", "Tom & Jerry's $5 ${Show} (1.2)",
                                   "${NSISDIR} $%HOME% $$", "T" * 100])
def test_builds_one_64_bit_setup_program_named_after_the_title(work, title):
    # A folder name that makensis would read as a variable or a define, were it not guarded.
    songs(work, "songs $1 ${x}/first.wav")
    code, output, errors, out = setup_from(work, package(title.encode("cp1252")), "--songs",
                                           winedesk.windows_path(work / "songs $1 ${x}"))
    assert code == 0, errors
    setup = out / f"{title} Setup.exe"
    assert sorted(out.iterdir()) == [setup] and f"{title} Setup.exe" in output
    data = setup.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", data, pe + 4)[0] == 0x8664
    # The version resource holds the title as it stands: no NSIS variable or define took its "$".
    assert title.encode("utf-16-le") in data


def test_takes_every_jpeg_the_saver_shows(work):
    """Progressive, extended and grayscale photos as the package writer stores them; the
    rule that also takes arithmetic-coded ones is the package writer's own."""
    pictures = [jpeg("-interlace", "JPEG"), with_frame(BASELINE, 0xC1), jpeg("-colorspace", "Gray"),
                BASELINE, BASELINE, BASELINE]
    code, _, errors, out = setup_from(work, package(pictures=pictures))
    assert code == 0, errors
    assert (out / "Night Sky Setup.exe").exists()


# name: (package bytes, what the message names)
BAD_PACKAGES = {
    "too-short": (package(cut=4000), "4000 bytes: not a package"),
    "unknown-shape": (package(shape=3), "shape 3"),
    "empty-slideshow": (package(shape=0, pictures=[], count=0), "imageCount 0"),
    "slideshow-over-1024": (package(shape=0, pictures=[BASELINE], count=1025), "imageCount 1025"),
    "cut-in-description": (package(cut=5650 + 2 + 9 + 5), "ends inside its title or description"),
    "cut-in-directory": (package(cut=5650 + 2 + 9 + 2 + 23 + 20), "ends inside the picture directory"),
    "no-pictures": (package(offsets=[0] * 6), "holds no picture"),
    "picture-beyond-end": (package(offsets=[0, 0, 99999, 0, 0, 0]), "picture 2 lies beyond the end"),
    "not-a-jpeg": (package(pictures=[b"GIF89a" + bytes(20)] * 6), "not a readable JPEG stream"),
    "lossless-picture": (package(pictures=[with_frame(BASELINE, 0xC3)] * 6), "not a readable JPEG stream"),
    "cmyk-picture": (package(pictures=[jpeg("-colorspace", "CMYK")] * 6), "4-component JPEG"),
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
def test_refuses_a_package_the_saver_cannot_use_and_writes_nothing(work, data, named):
    code, _, errors, out = setup_from(work, data)
    assert code == 1
    assert named in errors and "saver.dat" in errors, errors
    assert list(out.iterdir()) == []


def test_names_every_song_it_cannot_take_at_once_and_writes_nothing(work):
    paths = songs(work, "a.wav", "renamed not-a-song.mp3", "list.txt", "b.mp3")
    missing = work / "missing.wav"
    arguments = [a for path in [*paths, missing] for a in ("--song", winedesk.windows_path(path))]
    code, _, errors, out = setup_from(work, package(), *arguments)
    assert code == 1
    assert [line for line in errors.splitlines() if "song" in line] == [
        f"TrivoluxPack: song {winedesk.windows_path(paths[1])} is neither an MP3 nor a WAV file, which the saver plays",
        f"TrivoluxPack: song {winedesk.windows_path(paths[2])} is neither an MP3 nor a WAV file, which the saver plays",
        f"TrivoluxPack: song {winedesk.windows_path(missing)} cannot be read"], errors
    assert list(out.iterdir()) == []


def test_refuses_more_songs_than_the_saver_numbers(work):
    folder = work / "many"
    folder.mkdir()
    riff = b"RIFF\0\0\0\0WAVE"
    for number in range(10000):
        (folder / f"{number}.wav").write_bytes(riff)
    code, _, errors, out = setup_from(work, package(), "--songs", winedesk.windows_path(folder), "--shuffle-songs")
    assert code == 1
    assert "10000 songs; the saver numbers at most 9999 shuffled songs" in errors, errors
    assert list(out.iterdir()) == []


def test_a_failing_compiler_is_reported_with_its_words_and_nothing_is_written(work):
    """A kit whose nsis\\makensis.exe is another console program: TrivoluxPack.exe itself,
    which refuses makensis's options with exit code 2."""
    kit = work / "kit"
    (kit / "nsis").mkdir(parents=True)
    for name in ("TrivoluxPack.exe", "Trivolux.scr", "SaverIcon.ico", "Volusweep.exe"):
        shutil.copy(KIT / name, kit / name)
    shutil.copy(KIT / "TrivoluxPack.exe", kit / "nsis" / "makensis.exe")
    source, out = work / "saver.dat", work / "out"
    source.write_bytes(package())
    code, _, errors = pack("--from", winedesk.windows_path(source), "--setup", winedesk.windows_path(out), kit=kit)
    assert code == 1
    assert "makensis failed (exit code 2):\nTrivoluxPack: unknown option -V2" in errors, errors
    assert not out.exists()


def test_refuses_without_the_programs_it_installs(work):
    empty = work / "empty"
    empty.mkdir()
    code, _, errors, out = setup_from(work, package(), "--programs", winedesk.windows_path(empty))
    assert code == 1
    for program in ("Trivolux.scr", "SaverIcon.ico", "Volusweep.exe"):
        assert f"{winedesk.windows_path(empty)}\\{program} is missing" in errors, errors
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("codepage", [None, 1251, 932, 950, 1250])
def test_reads_the_title_in_the_machines_code_page_unless_told(work, codepage):
    """The machine's ANSI code page, as the package writer takes it by default (1252 for
    this Wine's C locale); --codepage names another. (Wine here names files beyond ASCII
    only under an installed locale, and C.UTF-8 is the one there is.)"""
    title = {None: "Caf\u00e9", 1251: "\u041f\u0440\u0438\u0432\u0435\u0442", 932: "\u5199\u771f",
             950: "\u5beb\u771f", 1250: "\u0141\u00f3d\u017a"}[codepage]
    options = ("--codepage", str(codepage)) if codepage else ()
    code, _, errors, out = setup_from(work, package(title.encode(f"cp{codepage or 1252}")), *options)
    assert code == 0, errors
    assert (out / f"{title} Setup.exe").exists()


def test_makes_a_missing_setup_folder_but_only_for_a_setup_program(work):
    out = work / "dist" / "savers"
    code, _, errors, _ = setup_from(work, package(), out=out)
    assert code == 0, errors
    assert (out / "Night Sky Setup.exe").is_file()
    code, _, _, _ = setup_from(work, package(title=b""), out=work / "refused")
    assert code == 1
    assert not (work / "refused").exists()


def test_refuses_a_missing_package(work):
    code, _, errors, out = setup_from(work, None)
    assert code == 1 and "saver.dat is missing" in errors, errors
    assert list(out.iterdir()) == []


def test_writes_the_package_and_its_setup_program_in_one_run_and_leaves_no_staging(work):
    photos = work / "photos"
    photos.mkdir()
    for number in range(3):
        (photos / f"photo {number}.jpg").write_bytes(BASELINE)
    songs(work, "music/b.mp3", "music/a.wav")
    before = sorted(winedesk.temp_folder().iterdir())
    code, output, errors = pack("--setup", winedesk.windows_path(work), "--shape", "slideshow", "--pictures",
                                winedesk.windows_path(photos), "--title", "Holiday", "--songs",
                                winedesk.windows_path(work / "music"))
    assert code == 0, errors
    assert sorted(p.name for p in work.iterdir()) == ["Holiday Setup.exe", "music", "photos"]
    assert "Holiday Setup.exe" in output
    assert sorted(winedesk.temp_folder().iterdir()) == before



@pytest.fixture
def small_disk():
    """A folder of the prefix on a disk of 256 KiB, less than a setup program takes;
    unmounted afterwards."""
    folder = WORK / "small-disk"
    with winedesk.small_disk(folder, "256k") as mounted:
        if not mounted:
            pytest.skip("mounting a small disk needs root")
        yield folder


def test_a_full_disk_leaves_no_part_of_a_setup_program_and_the_earlier_one_whole(work, small_disk):
    earlier = small_disk / "Night Sky Setup.exe"
    earlier.write_bytes(b"the setup program made last week")
    code, _, errors, _ = setup_from(work, package(), out=small_disk)
    assert code == 1
    assert errors.count("Disk full") == 1, errors  # Wine's words for ERROR_DISK_FULL
    assert "no setup program was written" in errors, errors
    assert [p.name for p in small_disk.iterdir()] == [earlier.name]
    assert earlier.read_bytes() == b"the setup program made last week"
