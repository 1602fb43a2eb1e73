#!/usr/bin/env python3
"""Makes the setup program of one saver: a package, its songs and the built programs in,
"<Title> Setup.exe" out, through NSIS (makensis) and installer/Saver.nsi.

    installer/make_setup.py PACKAGE [SONG ...] [--out FOLDER] [--programs BUILD_OUT]
                            [--publisher TEXT] [--version MAJOR.MINOR] [--codepage N]
                            [--makensis FILE]

It reads the package itself, so it runs wherever Python and makensis do (on Linux without
Wine; the authoring kit's Windows makensis.exe runs under Wine). Everything is checked
before anything is written: a package the saver cannot read, a title that cannot be a file
name, a song not named as the saver finds songs, or a missing file ends the command with a
message and exit code 1, leaving no file behind (exit code 2: a bad command line).
"""
import argparse
import codecs
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SCRIPT = Path(__file__).resolve().parent / "Saver.nsi"

# The package layout (package/PackageLayout.h): the offsets this reader needs.
SCENE_SETTINGS_AT = 5632
SCENE_SETTINGS_SIZE = 18
SHAPE_AT = SCENE_SETTINGS_AT
IMAGE_COUNT_AT = SCENE_SETTINGS_AT + 1
TITLE_AT = SCENE_SETTINGS_AT + SCENE_SETTINGS_SIZE
SHAPES = {0: "slideshow", 2: "panel", 5: "pyramid", 6: "cube"}
SLIDESHOW = 0
MAX_SLIDESHOW_IMAGES = 1024
DIRECTORY_ENTRY = struct.Struct("<II")  # offset (0: no picture), size

# JPEG frame headers the saver's decoder takes: sequential and progressive, Huffman- or
# arithmetic-coded; lossless and hierarchical streams it cannot decode.
SAVER_FRAMES = {0xC0, 0xC1, 0xC2, 0xC9, 0xCA}
OTHER_FRAMES = {0xC3: "lossless", 0xC5: "hierarchical", 0xC6: "hierarchical", 0xC7: "hierarchical",
                0xCB: "lossless", 0xCD: "hierarchical", 0xCE: "hierarchical", 0xCF: "hierarchical"}
# Grayscale and colour; a CMYK or YCCK stream would show in false colours.
SAVER_COMPONENTS = {1, 3}
STANDALONE_MARKERS = set(range(0xD0, 0xD8)) | {0x01}

# The saver finds its songs as "juk?????.*" in its data folder.
SONG_NAME = re.compile(r"juk[^.]{5}\..+", re.IGNORECASE)
RESERVED_NAMES = {"CON", "PRN", "AUX", "NUL", *(f"COM{n}" for n in range(10)), *(f"LPT{n}" for n in range(10))}
NOT_IN_FILE_NAMES = set('<>:"/\\|?*')
# Keeps Program Files\<title>\<title>.dat and the settings key within the 259 and 255
# characters (ANSI bytes) that the programs' buffers hold; TrivoluxPack holds the same
# limit (kMaxTitleLength in writer/PackageWriter.h) and says it in these words.
MAX_TITLE_LENGTH = 100

# The ANSI code page that Windows gives a language, and Wine on Linux takes from the
# locale's language (LC_ALL, LC_CTYPE, LANG); every other language, and "C", has 1252.
ANSI_CODE_PAGES = {
    **dict.fromkeys(("bs", "cs", "hr", "hu", "pl", "ro", "sk", "sl", "sq"), 1250),
    **dict.fromkeys(("be", "bg", "kk", "ky", "mk", "mn", "ru", "tt", "uk"), 1251),
    "el": 1253, **dict.fromkeys(("az", "tr", "uz"), 1254), "he": 1255,
    **dict.fromkeys(("ar", "fa", "ur"), 1256), **dict.fromkeys(("et", "lt", "lv"), 1257), "vi": 1258,
    "th": 874, "ja": 932, "zh": 936, "zh_TW": 950, "zh_HK": 950, "zh_MO": 950, "ko": 949,
}
WESTERN_CODE_PAGE = 1252
# NSIS keeps texts in buffers of 1024 characters; the welcome page shows the start.
MAX_WELCOME_DESCRIPTION = 600

PROGRAMS = {"saver": "shell/Trivolux.scr", "uninstaller": "uninstall/Volusweep.exe", "icon": "shell/SaverIcon.ico"}

# Where a Wine prefix shows the Linux file system.
WINE_ROOT_DRIVE = "Z:"


class Refusal(Exception):
    """Why no setup program is made; the message is shown to the author."""


@dataclass
class SaverTexts:
    title: str
    description: str


def read_counted_text(data, at, name):
    if at + 2 > len(data):
        raise Refusal(f"it ends before its {name}")
    (length,) = struct.unpack_from("<H", data, at)
    if at + 2 + length > len(data):
        raise Refusal(f"it ends inside its {name}")
    return data[at + 2:at + 2 + length], at + 2 + length


def jpeg_frame(data, at):
    """The frame marker and component count of the JPEG stream at `at`, or a Refusal."""
    if data[at:at + 2] != b"\xff\xd8":
        raise Refusal("it holds no JPEG stream")
    at += 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise Refusal("its JPEG stream is damaged")
        marker = data[at + 1]
        if marker == 0xFF:
            at += 1
            continue
        if marker in STANDALONE_MARKERS:
            at += 2
            continue
        (length,) = struct.unpack_from(">H", data, at + 2)
        if marker in SAVER_FRAMES or marker in OTHER_FRAMES:
            if at + 10 > len(data):
                break
            return marker, data[at + 9]
        if marker in (0xD9, 0xDA) or length < 2:
            raise Refusal("its JPEG stream has no frame header")
        at += 2 + length
    raise Refusal("its JPEG stream ends before its frame header")


def check_picture(data, index, offset):
    if offset >= len(data):
        raise Refusal(f"picture {index} lies beyond the end of the package")
    try:
        marker, components = jpeg_frame(data, offset)
    except Refusal as refusal:
        raise Refusal(f"picture {index}: {refusal}") from None
    if marker not in SAVER_FRAMES:
        raise Refusal(f"picture {index} is a {OTHER_FRAMES[marker]} JPEG, which the saver cannot decode")
    if components not in SAVER_COMPONENTS:
        raise Refusal(f"picture {index} has {components} colour components; the saver shows 1 (gray) or 3")


def read_package(data, codepage):
    """The title and description of a package the saver can read, or a Refusal."""
    if len(data) < TITLE_AT:
        raise Refusal(f"{len(data)} bytes are too few for a package")
    shape = data[SHAPE_AT]
    if shape not in SHAPES:
        raise Refusal(f"its shape {shape} is none of {', '.join(f'{k} {v}' for k, v in SHAPES.items())}")
    title, at = read_counted_text(data, TITLE_AT, "title")
    description, directory = read_counted_text(data, at, "description")
    if shape == SLIDESHOW:
        (count,) = struct.unpack_from("<i", data, IMAGE_COUNT_AT)
        if not 1 <= count <= MAX_SLIDESHOW_IMAGES:
            raise Refusal(f"a slideshow holds 1 to {MAX_SLIDESHOW_IMAGES} pictures, not {count}")
    else:
        count = shape
    if directory + count * DIRECTORY_ENTRY.size > len(data):
        raise Refusal("it ends inside its picture directory")
    offsets = [DIRECTORY_ENTRY.unpack_from(data, directory + index * DIRECTORY_ENTRY.size)[0]
               for index in range(count)]
    if not any(offsets):
        raise Refusal("it holds no picture")
    for index, offset in enumerate(offsets):
        if offset:
            check_picture(data, index, offset)
    # The description is only shown: a byte the code page lacks shows as a replacement mark.
    return SaverTexts(decode_title(title, codepage), description.decode(f"cp{codepage}", errors="replace"))


def machine_codepage():
    """The ANSI code page of this machine, as TrivoluxPack takes it by default: Windows'
    own, or on Linux the one Wine gives the locale."""
    if sys.platform == "win32":
        import ctypes
        return ctypes.windll.kernel32.GetACP()
    locale = next((os.environ[name] for name in ("LC_ALL", "LC_CTYPE", "LANG") if os.environ.get(name)), "C")
    territory = locale.split(".")[0].split("@")[0]
    return ANSI_CODE_PAGES.get(territory, ANSI_CODE_PAGES.get(territory.split("_")[0], WESTERN_CODE_PAGE))


def does_not_fit(what, codepage):
    """The words TrivoluxPack uses for a text that its code page cannot hold."""
    return f"{what} does not fit the ANSI code page {codepage} (--codepage)"


def decode_title(title, codepage):
    try:
        return title.decode(f"cp{codepage}")
    except UnicodeDecodeError as error:
        raise Refusal("its title: " + does_not_fit(f"the byte 0x{title[error.start]:02X}", codepage)) from None


def encoded(text, codepage, name):
    """`text` in the code page, or a Refusal naming its first character that does not fit."""
    for character in text:
        try:
            character.encode(f"cp{codepage}")
        except UnicodeEncodeError:
            raise Refusal(f"{name}: " + does_not_fit(f'"{character}" (U+{ord(character):04X})', codepage)) from None
    return text.encode(f"cp{codepage}")


def file_name_problem(name):
    """Why `name` cannot be the name of a Windows file, or None."""
    bad = sorted({c for c in name if c in NOT_IN_FILE_NAMES or ord(c) < 32})
    if bad:
        return f"holds {' '.join(repr(c) for c in bad)}, which a file name cannot"
    if name != name.strip(" ") or name.endswith("."):
        return "begins or ends with a space or ends with a dot, which a file name cannot"
    if name.split(".")[0].upper() in RESERVED_NAMES:
        return "is a device name of Windows, which a file name cannot be"
    return None


def check_title(title, codepage):
    """A title that names the saver file, its folder and its registry keys, or a Refusal."""
    if not title:
        raise Refusal("its title is empty; the title names the saver file")
    size = len(encoded(title, codepage, "its title"))
    if size > MAX_TITLE_LENGTH:
        raise Refusal(f"its title is {size} bytes long; a saver's title, which names its files, "
                      f"holds at most {MAX_TITLE_LENGTH}")
    problem = file_name_problem(title)
    if problem:
        raise Refusal(f"its title {title!r} {problem}")


def check_songs(songs, codepage):
    """Songs the saver finds by an ANSI search in its data folder, under names every
    Windows file may have."""
    names = {}
    for song in songs:
        if not SONG_NAME.fullmatch(song.name):
            raise Refusal(f"song {song}: the saver plays files named juk?????.* (e.g. juk00001.mp3; "
                          "juk_0001.mp3 for shuffled songs)")
        problem = file_name_problem(song.name)
        if problem:
            raise Refusal(f"song {song}: its name {problem}")
        encoded(song.name, codepage, f"song {song}")
        if song.name.lower() in names:
            raise Refusal(f"songs {names[song.name.lower()]} and {song} have the same name")
        names[song.name.lower()] = song
        if not song.is_file():
            raise Refusal(f"song {song} is missing")


# NSIS reads a text twice over: its preprocessor replaces "${NAME}" by a define, "$%NAME%"
# by an environment variable and "$\r", "$\n", "$\t" by their characters, every time a
# define that holds the text is used; then at run time "$$" stands for "$". So a "$" is
# written "$$", and where the next character would make the preprocessor take the pair
# for one of its own, the empty variable $NoText (Saver.nsi) comes between them.
PREPROCESSOR_AFTER_DOLLAR = set("{%\\")


def nsis_text(text):
    """A text inside an NSIS string in double quotes, taken literally in every field."""
    out = []
    for at, character in enumerate(text):
        if character == "$":
            out.append("$$$NoText" if text[at + 1:at + 2] in PREPROCESSOR_AFTER_DOLLAR else "$$")
        elif character == '"':
            out.append('$\\"')
        elif character == "\r":
            out.append("" if text[at + 1:at + 2] == "\n" else "$\\r$\\n")
        elif character == "\n":
            out.append("$\\r$\\n")
        elif character == "\t":
            out.append("$\\t")
        else:
            out.append(character)
    return "".join(out)


def nsis_verbatim(text):
    """A text for a field that takes it without run-time escapes (the version resource):
    each "$" as "${U+24}{U+24}", which the !define line turns into "${U+24}" and the field's
    use of the define into "$", so that no define or variable is read into it."""
    return text.replace("$", "${U+24}{U+24}")


def welcome_description(description):
    if len(description) <= MAX_WELCOME_DESCRIPTION:
        return description
    return description[:MAX_WELCOME_DESCRIPTION].rstrip() + "\u2026"


def defines(texts, codepage, publisher, version, files, songs, outfile):
    values = {
        "SAVER_TITLE": texts.title,
        "SAVER_TITLE_DA": texts.title.replace("&", "&&"),
        "SAVER_DESCRIPTION": welcome_description(texts.description),
        "SAVER_CODEPAGE": str(codepage),
        "SAVER_TITLE_IS_ASCII": "1" if texts.title.isascii() else "0",
        "SAVER_PUBLISHER": publisher,
        "SAVER_VERSION_MAJOR": str(version[0]),
        "SAVER_VERSION_MINOR": str(version[1]),
    }
    lines = [f'!define {name} "{nsis_text(value)}"' for name, value in values.items()]
    # makensis takes these paths as they stand, without resolving "$$".
    lines += [f'!define {name} "{path}"' for name, path in (
        ("SAVER_PROGRAM", files["saver"]), ("SAVER_PACKAGE", files["package"]),
        ("SAVER_UNINSTALLER", files["uninstaller"]), ("SAVER_ICON", files["icon"]), ("SETUP_OUTFILE", outfile))]
    lines += [f'!define VERBATIM_TITLE "{nsis_verbatim(texts.title)}"',
              f'!define VERBATIM_PUBLISHER "{nsis_verbatim(publisher)}"']
    lines.append("!macro SAVER_SONGS")
    lines += [f'  !insertmacro Song "{source}" "{nsis_text(name)}"' for source, name in songs]
    lines.append("!macroend")
    return "\n".join(lines) + "\n"


def stage(files, package, songs, work):
    """Copies of the files under plain names in `work`: makensis takes source paths as they
    stand, so a "$" or a quote in a folder name would break them. The package goes in as
    the bytes that were checked, not as whatever its file holds by now."""
    staged = {"package": work / "package"}
    staged["package"].write_bytes(package)
    for role, path in files.items():
        if role != "package":
            staged[role] = work / role
            shutil.copyfile(path, staged[role])
    staged_songs = []
    for number, song in enumerate(songs):
        copy = work / f"song{number}"
        shutil.copyfile(song, copy)
        staged_songs.append((copy, song.name))
    return staged, staged_songs


def wine_path(path):
    """The name a Windows program under Wine knows `path` by."""
    return WINE_ROOT_DRIVE + str(Path(path).resolve()).replace("/", "\\")


def compiler(makensis):
    """The command that runs the NSIS compiler `makensis` (None: the one on PATH) and the
    form in which it takes paths. A Windows makensis.exe runs under Wine off Windows."""
    if makensis is None:
        found = shutil.which("makensis")
        if not found:
            raise Refusal("makensis is not installed (Debian: apt-get install nsis)")
        return [found], str
    if not makensis.is_file():
        raise Refusal(f"the makensis {makensis} is missing")
    if makensis.suffix.lower() == ".exe" and sys.platform != "win32":
        return ["wine", str(makensis.resolve())], wine_path
    return [str(makensis.resolve())], str


def run_compiler(command, arguments):
    """makensis's exit code and output. The output goes through a file: a wineserver
    that the command starts would hold a pipe open for its idle seconds."""
    environment = {**os.environ, "WINEDEBUG": os.environ.get("WINEDEBUG", "-all")}
    with tempfile.TemporaryFile() as output:
        code = subprocess.run([*command, *arguments], stdout=output, stderr=subprocess.STDOUT,
                              env=environment).returncode
        output.seek(0)
        return code, output.read().decode(errors="replace")


def version_pair(text):
    match = re.fullmatch(r"(\d{1,5})\.(\d{1,5})", text)
    if not match:
        raise argparse.ArgumentTypeError(f"{text!r} is not MAJOR.MINOR")
    return int(match.group(1)), int(match.group(2))


def codepage_number(text):
    try:
        codecs.lookup(f"cp{int(text)}")
    except (ValueError, LookupError):
        raise argparse.ArgumentTypeError(f"{text!r} is no ANSI code page this command knows (e.g. 1252)") from None
    return int(text)


def publisher_text(text):
    if not text or '"' in text or any(ord(c) < 32 for c in text):
        raise argparse.ArgumentTypeError(f"{text!r}: a publisher is a line of text without double quotes")
    return text


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="make_setup.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("package", type=Path, help="the saver's package (any file name)")
    parser.add_argument("songs", type=Path, nargs="*", help="songs, named juk?????.* (e.g. juk00001.mp3)")
    parser.add_argument("--out", type=Path, default=Path.cwd(), help="folder for '<Title> Setup.exe' (default: here)")
    parser.add_argument("--programs", type=Path, default=ROOT / "build" / "out",
                        help="the build output with shell/Trivolux.scr, shell/SaverIcon.ico and "
                             "uninstall/Volusweep.exe (default: build/out)")
    parser.add_argument("--publisher", type=publisher_text, default="Marrowind", help="the uninstall entry's Publisher")
    parser.add_argument("--version", type=version_pair, default=(1, 0), help="MAJOR.MINOR (default 1.0)")
    parser.add_argument("--codepage", type=codepage_number, default=machine_codepage(),
                        help="the ANSI code page the package's texts are written in, as TrivoluxPack's "
                             "--codepage (default: this machine's, %(default)s)")
    parser.add_argument("--makensis", type=Path,
                        help="the NSIS compiler (default: makensis on PATH); a Windows one, such as the "
                             "authoring kit's nsis/makensis.exe, runs under Wine")
    return parser.parse_args(argv)


def gather_files(arguments):
    files = {"package": arguments.package}
    files.update({role: arguments.programs / path for role, path in PROGRAMS.items()})
    for role, path in files.items():
        if not path.is_file():
            raise Refusal(f"the {role} {path} is missing")
    if arguments.out.exists() and not arguments.out.is_dir():
        raise Refusal(f"the output folder {arguments.out} is a file")
    return {role: path.resolve() for role, path in files.items()}


def make_setup(arguments):
    """Checks everything, then builds; returns the setup program's path."""
    files = gather_files(arguments)
    package = files["package"].read_bytes()
    try:
        texts = read_package(package, arguments.codepage)
    except Refusal as refusal:
        raise Refusal(f"the package {arguments.package} cannot be read by the saver: {refusal}") from None
    try:
        check_title(texts.title, arguments.codepage)
    except Refusal as refusal:
        raise Refusal(f"the package {arguments.package}: {refusal}") from None
    check_songs(arguments.songs, arguments.codepage)
    command, compiler_path = compiler(arguments.makensis)
    target = arguments.out / f"{texts.title} Setup.exe"
    with tempfile.TemporaryDirectory(prefix="make-setup-") as work:
        work = Path(work)
        built = work / "setup.exe"
        nsh = work / "saver.nsh"
        staged, songs = stage(files, package, arguments.songs, work)
        staged = {role: compiler_path(path) for role, path in staged.items()}
        songs = [(compiler_path(source), name) for source, name in songs]
        # UTF-8 with its byte-order mark: makensis then reads the texts as Unicode.
        nsh.write_text("\ufeff" + defines(texts, arguments.codepage, arguments.publisher, arguments.version,
                                          staged, songs, compiler_path(built)), encoding="utf-8")
        code, output = run_compiler(command, ["-V2", "-NOCD", f"-DSETUP_DEFINES={compiler_path(nsh)}",
                                              compiler_path(SCRIPT)])
        if code != 0 or not built.is_file():
            raise Refusal("makensis failed:\n" + output)
        # The output folder is made only now: a refusal leaves nothing behind.
        arguments.out.mkdir(parents=True, exist_ok=True)
        shutil.move(built, target)
    return target


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        target = make_setup(arguments)
    except Refusal as refusal:
        print(f"make_setup: {refusal}", file=sys.stderr)
        return 1
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
