"""TrivoluxPack.exe as a user runs it on packages and photos from elsewhere.

--show and --extract read a package written here byte by byte from the layout alone,
as the separate authoring tool would write one; a phone-style portrait photo whose EXIF
tag (set by exiftool) says it lies on its side comes out of a package upright; names
beyond the ANSI code page read on a console; a full disk (a small tmpfs) is said once.
Captions: photos dated by exiftool, one named in Cyrillic, one without a date; what the tool
says of each, the pictures it stores (left as PNG files in build/out/e2e-shots/ for a
person to look at), and option values it does not know."""
import os
import re
import struct
import subprocess
import tempfile

import pytest

import winedesk

TOOL = "writer/TrivoluxPack.exe"
FIXED_PART = 5632
BANNER_AT, FKEYS_AT, FKEY_SIZE = 3584, 512, 256
SHOTS = winedesk.OUT / "e2e-shots"
# The least contrast of a caption's text against what lies behind it, and the photos' size.
LEGIBLE = 4.5
WIDTH, HEIGHT = 800, 600


def pack_tool(*args):
    return winedesk.run(winedesk.binary(TOOL), *args)


def pack_tool_said(*args, cwd=None):
    """The tool's exit code and all it said, standard error included (into a file, as
    winedesk.run does, so that a wineserver started here holds no pipe open)."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", str(winedesk.binary(TOOL)), *args], cwd=cwd, stdout=out, stderr=out,
                              timeout=120).returncode
        out.seek(0)
        return code, out.read().decode(errors="replace")


def jpeg(path, *options):
    subprocess.run(["convert", *options, str(path)], check=True)
    return path.read_bytes()


def identify(path, fmt):
    return subprocess.run(["identify", "-format", fmt, str(path)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def colour_at(path, x, y):
    return winedesk.pixel(path, x, y)


def near(colour, expected, tolerance=50):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def counted(text):
    return struct.pack("<H", len(text)) + text


def foreign_package(streams):
    """A slideshow laid out field by field: its streams in the reverse of directory
    order, a gap before them, an entry without a picture and one whose size says 0."""
    head = bytearray(FIXED_PART)
    head[0:16] = b"Visit the forest"
    head[256:256 + 22] = b"https://forest.example"
    head[FKEYS_AT + FKEY_SIZE:FKEYS_AT + FKEY_SIZE + 16] = b"https://f2.test/"
    head[FKEYS_AT + 11 * FKEY_SIZE:FKEYS_AT + 12 * FKEY_SIZE] = b"z" * FKEY_SIZE
    head[BANNER_AT:BANNER_AT + 11] = b"Hello trees"
    # shape, imageCount, clones, distance, orbit, orbit step, spin x/y/z, slow, keep order,
    # tilt, pause (200 s, above a signed byte), turn step, fixed first
    head += struct.pack("<BiBbBbbbbBBbBbB", 0, 3, 1, 2, 1, -4, 3, -2, 0, 1, 1, -15, 200, -7, 1)
    head += counted(b"Forest") + counted(b"Pines and firs")
    directory_at = len(head)
    first_stream_at = directory_at + 3 * 8 + 100
    second, first = streams
    second_at = first_stream_at
    first_at = second_at + len(second) + 7
    directory = struct.pack("<II", first_at, 0) + struct.pack("<II", 0, 0) + struct.pack("<II", second_at, len(second))
    body = bytes(100) + second + bytes(7) + first
    return bytes(head) + directory + body, directory_at, (first_at, second_at)


def test_show_and_extract_read_a_package_written_by_another_tool(tmp_path):
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "foreign")
    first = jpeg(tmp_path / "first.jpg", "-size", "40x30", "xc:rgb(200,40,40)", "-quality", "90")
    second = jpeg(tmp_path / "second.jpg", "-size", "20x50", "gradient:white-black", "-colorspace", "Gray",
                  "-interlace", "JPEG")
    package, directory_at, (first_at, second_at) = foreign_package((second, first))
    path = folder / "Forest.dat"
    path.write_bytes(package)

    code, shown = pack_tool("--show", winedesk.windows_path(path))
    assert code == 0, shown
    lines = [" ".join(line.split()) for line in shown.splitlines()]
    for expected in [f"Package {winedesk.windows_path(path)}, {len(package)} bytes",
                     "shape slideshow (0)", "imageCount 3", "cloneCount 1", "distanceIndex 2",
                     "orbitEnabled yes", "orbitStep -4", "spinStepX,Y,Z 3, -2, 0", "slowTicks yes",
                     "keepOrder yes", "tiltAngle -15", "pauseSeconds 200", "turnStep -7", "fixedFirst yes",
                     'title "Forest"', 'description "Pines and firs"', 'bannerText "Hello trees"',
                     'linkCaption "Visit the forest"', 'linkTarget "https://forest.example"',
                     "F2 https://f2.test/", "F12 " + "z" * FKEY_SIZE,
                     f"Pictures: 3 entries, the directory at {directory_at}",
                     f"0 {first_at} 0 40x30 baseline JPEG, colour; its size field does not fit the file",
                     "1 0 0 - no picture",
                     f"2 {second_at} {len(second)} 20x50 progressive JPEG, grayscale"]:
        assert expected in lines, f"{expected!r} not in:\n{shown}"
    assert not any(line.startswith("F1 ") or line.startswith("F3 ") for line in lines)

    extracted = folder / "pictures"
    code, output = pack_tool("--extract", winedesk.windows_path(path), winedesk.windows_path(extracted))
    assert code == 0, output
    assert sorted(p.name for p in extracted.iterdir()) == ["picture-0000.jpg", "picture-0002.jpg"]
    # Entry 0 says no size: the stream is taken up to its own end, not to the file's end.
    assert (extracted / "picture-0000.jpg").read_bytes() == first
    assert (extracted / "picture-0002.jpg").read_bytes() == second
    assert identify(extracted / "picture-0000.jpg", "%wx%h") == "40x30"


def test_a_portrait_phone_photo_is_packed_upright(tmp_path):
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "portrait")
    # Upright the photo is 48 wide and 64 high, red at the top; the phone stored it lying
    # on its left side (the top to the left), as orientation 6 says.
    photo = folder / "IMG_0001.JPG"
    subprocess.run(["convert", "-size", "48x64", "xc:rgb(40,160,60)", "-fill", "rgb(220,30,30)",
                    "-draw", "rectangle 0,0 47,15", "-rotate", "-90", "-quality", "95", str(photo)], check=True)
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", str(photo)], check=True)
    assert identify(photo, "%wx%h") == "64x48"

    package = folder / "Portrait.dat"
    code, output = pack_tool(winedesk.windows_path(package), "--shape", "slideshow", "--fit", "stretch",
                             "--pictures", winedesk.windows_path(folder))
    assert code == 0, output
    assert "turned upright losslessly" in output, output
    code, shown = pack_tool("--show", winedesk.windows_path(package))
    assert "48x64 baseline JPEG, colour" in " ".join(shown.split()), shown

    extracted = folder / "out"
    code, output = pack_tool("--extract", winedesk.windows_path(package), winedesk.windows_path(extracted))
    assert code == 0, output
    upright = extracted / "picture-0000.jpg"
    assert identify(upright, "%wx%h") == "48x64"
    assert near(colour_at(upright, 24, 4), (220, 30, 30)), "the red band is not at the top"
    assert near(colour_at(upright, 24, 60), (40, 160, 60))
    exif = subprocess.run(["exiftool", "-s3", "-Orientation", str(upright)], stdout=subprocess.PIPE).stdout
    assert exif.strip() == b"", "the orientation tag must go with the turn"
    assert b"\xff\xdd\x00\x04" in upright.read_bytes(), "the saver needs a restart interval to decode in slices"


def test_names_beyond_the_code_page_read_on_a_console(tmp_path):
    """In a terminal (a pty, so that Wine gives the program a console) Cyrillic names show
    as they are; Wine's console cannot show a character beyond the BMP, so the emoji comes
    as its code point rather than as two replacement marks."""
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "names")
    (folder / "Фото").mkdir()
    jpeg(folder / "Фото" / "Привет.jpg", "-size", "16x16", "xc:red")
    jpeg(folder / "😀.jpg", "-size", "16x16", "xc:blue")
    command = 'wine "$TOOL" Пакет.dat --shape slideshow --keep-order --pictures Фото --picture 😀.jpg'
    done = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=folder, stdout=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120,
                          env={**os.environ, "TOOL": str(winedesk.binary(TOOL))})
    shown = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", done.stdout.decode(errors="replace"))
    assert done.returncode == 0, shown
    assert "1/2 Фото\\Привет.jpg: 16x16" in shown, shown
    assert "2/2 <U+1F600>.jpg: 16x16" in shown, shown
    assert "wrote Пакет.dat with 2 pictures" in shown, shown
    assert (folder / "Пакет.dat").is_file()


@pytest.fixture
def small_disk():
    """A folder of the prefix on a disk of 96 KiB, unmounted afterwards."""
    folder = winedesk.DRIVE_C / "e2e" / "small-disk"
    with winedesk.small_disk(folder, "96k") as mounted:
        if not mounted:
            pytest.skip("mounting a small disk needs root")
        yield folder


def test_a_full_disk_is_said_once_and_leaves_the_old_package(small_disk):
    package = small_disk / "Show.dat"
    code, said = pack_tool_said(winedesk.windows_path(package), "--title", "Old", "--demo-size", "32x32")
    assert code == 0, said
    old = package.read_bytes()

    code, said = pack_tool_said(winedesk.windows_path(package), "--shape", "slideshow", "--demo-pictures", "8",
                                "--demo-size", "400x400")
    assert code == 1, said
    assert said.count("cannot write the package's temporary file") == 1, said
    assert said.count("Disk full") == 1, said  # Wine's words for ERROR_DISK_FULL
    assert "--skip-bad" not in said, said
    assert package.read_bytes() == old
    assert [p.name for p in small_disk.iterdir()] == ["Show.dat"]


def test_ctrl_c_in_a_console_leaves_no_temporary_file():
    """Ctrl+C typed into the console (a pty: Wine's console turns it into the event)
    ends the run, and its TVPxxxx.tmp goes with it."""
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "ctrl-c")
    command = 'wine "$TOOL" Show.dat --shape slideshow --demo-pictures 1000 --demo-size 800x600'
    run = subprocess.Popen(["script", "-qec", command, "/dev/null"], cwd=folder, stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, env={**os.environ, "TOOL": str(winedesk.binary(TOOL))})
    try:
        shown = b""
        while b"3/1000" not in shown:
            chunk = os.read(run.stdout.fileno(), 4096)
            assert chunk, shown.decode(errors="replace")
            shown += chunk
        assert [p.name for p in folder.iterdir() if p.name.startswith("TVP")], "no temporary file while writing"
        run.stdin.write(b"\x03")
        run.stdin.flush()
        run.wait(timeout=60)
    finally:
        run.kill()
    assert b"wrote" not in shown
    assert list(folder.iterdir()) == []


def photo(path, *drawing, date=None):
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", *drawing, "-quality", "92", str(path)], check=True)
    if date:
        subprocess.run(["exiftool", "-q", "-overwrite_original", f"-EXIF:DateTimeOriginal={date}", str(path)],
                       check=True)
    return path


def grey_rows(png, top, height):
    """The rows of the picture from `top`, as grey levels 0..255."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{WIDTH}x{height}+0+{top}", "+repage",
                          "-colorspace", "Gray", "-depth", "8", "gray:-"], check=True, stdout=subprocess.PIPE).stdout
    return list(raw)


def luminance(grey):
    c = grey / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def contrast(png, top, height):
    """Of the text against the band behind it: the brightest grey against the median."""
    levels = sorted(grey_rows(png, top, height))
    background, text = luminance(levels[len(levels) // 2]), luminance(levels[-1])
    return (max(background, text) + 0.05) / (min(background, text) + 0.05)


def test_dated_photos_are_captioned_legibly_and_an_undated_one_says_why():
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "captions")
    light = photo(folder / "1 Lake Bled.jpg", "gradient:white-rgb(200,225,255)", date="2025:07:14 09:30:00")
    dark = photo(folder / "2 Ночь в Праге.jpg", "gradient:rgb(10,10,40)-black", "-fill", "rgb(250,230,120)",
                 "-draw", "circle 600,150 630,150", date="2024:12:31 23:59:00")
    photo(folder / "3 scan.jpg", "xc:rgb(128,128,128)")

    package = folder / "Captions.dat"
    # Kept in their own shape, so that each caption lies on its band over the photo.
    code, output = pack_tool(winedesk.windows_path(package), "--shape", "slideshow", "--keep-order", "--fit",
                             "stretch", "--caption", "date,name", "--pictures", winedesk.windows_path(folder))
    said = " ".join(output.split())
    assert code == 0, output
    assert 'captioned with "14 July 2025 · 1 Lake Bled"' in said, output
    assert 'captioned with "31 December 2024 · 2 Ночь в Праге"' in said, output
    assert 'captioned with "3 scan"' in said and "no date in the caption: the photo has no EXIF date" in said, output

    extracted = folder / "out"
    code, output = pack_tool("--extract", winedesk.windows_path(package), winedesk.windows_path(extracted))
    assert code == 0, output
    SHOTS.mkdir(parents=True, exist_ok=True)
    band = HEIGHT * 9 // 100  # the band over the photo's lower edge, about 56 px of 600
    for index, name in ((0, "caption-light.png"), (1, "caption-dark.png")):
        shot = SHOTS / name
        subprocess.run(["convert", str(extracted / f"picture-000{index}.jpg"), str(shot)], check=True)
        assert contrast(shot, HEIGHT - band, band) >= LEGIBLE, name
        above = grey_rows(shot, HEIGHT - 2 * band, band // 2)
        assert max(above) - min(above) < 60, f"{name}: the caption reaches above its band"


def test_an_undated_photo_gets_no_date_caption_and_keeps_its_pixels():
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "undated")
    photo(folder / "scan.jpg", "xc:rgb(128,128,128)")
    package = folder / "Undated.dat"
    code, output = pack_tool(winedesk.windows_path(package), "--shape", "slideshow", "--fit", "stretch",
                             "--caption", "date", "--pictures", winedesk.windows_path(folder))
    said = " ".join(output.split())
    assert code == 0, output
    assert "kept losslessly, no date caption: the photo has no EXIF date" in said, output
    code, output = pack_tool("--extract", winedesk.windows_path(package), winedesk.windows_path(folder / "out"))
    assert code == 0, output
    bottom = grey_rows(folder / "out" / "picture-0000.jpg", HEIGHT - 60, 60)
    assert max(bottom) - min(bottom) < 6, "something was drawn on a photo without a date"


def test_values_outside_their_sets_are_refused_and_nothing_is_written():
    folder = winedesk.fresh_dir(winedesk.DRIVE_C / "e2e" / "bad-caption")
    picture = photo(folder / "a.jpg", "xc:white", date="2025:07:14 09:30:00")
    package = folder / "Bad.dat"
    for option, value, values in (
            ("--caption", "always", "none, date, name, date,name"),
            ("--date-format", "yyyy.mm.dd", "long, long-us, iso, dd.mm.yyyy, dd/mm/yyyy, mm/dd/yyyy")):
        code, output = pack_tool_said(winedesk.windows_path(package), option, value, "--picture",
                                      winedesk.windows_path(picture))
        assert code == 2, output
        assert f"{option}: '{value}' is none of {values}" in output, output
        assert not package.exists()
