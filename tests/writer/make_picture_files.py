#!/usr/bin/env python3
"""Makes the package writer's picture files of other formats with real encoders, at build
time: HEIC with heif-enc, WebP with cwebp and img2webp, TIFF and GIF with ImageMagick, EXIF
dates with exiftool.

    make_picture_files.py OUT_DIR

Every picture shows the upright test picture of the orientation tests (PhotoFixtures.h):
64 x 48 of the background colour, a red marker top left and a blue one top right. Files
with alpha have its right half transparent; files of several frames or pages hold it first
and the markers swapped after it; turned.heic and mirrored.heic store it turned and say so
twice, in irot/imir boxes and in an EXIF orientation; stuffed.heic is turned.heic with a
NAL unit of a megabyte of emulation prevention bytes added to its coded image, which
costs the HEVC decoder time that grows with the square of the unit's size.
dated.heic and digitized.webp are 320 x 240 photos of one colour whose EXIF blocks (written
by exiftool) give the date taken: DateTimeOriginal 2025:07:14 in big-endian EXIF, and only
DateTimeDigitized 2024:02:29 in little-endian EXIF.
OUT_DIR/tree is a folder tree for --recursive with a link in its deepest folder that
points back up to the top.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 64, 48
MARKER = 12
BACKGROUND = "rgb(120,170,110)"
RED = "rgb(230,20,20)"
BLUE = "rgb(20,20,230)"
# EXIF orientation 8: the stored rows stand upright after a quarter turn anticlockwise,
# which heif-enc writes as an irot box of 90 degrees; 5: mirrored across the diagonal, which
# it writes as an irot and an imir box.
ORIENTATION_TAG = 0x0112
TURNED_ANTICLOCKWISE = 8
TRANSPOSED = 5


def run(*args):
    # What the tools say (img2webp names each file it writes) is shown only when one fails.
    done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise subprocess.CalledProcessError(done.returncode, args)


def corner_box(corner, width, height):
    x = 0 if corner[1] == "left" else width - MARKER
    y = 0 if corner[0] == "top" else height - MARKER
    return f"rectangle {x},{y} {x + MARKER - 1},{y + MARKER - 1}"


def markers(out, red, blue, width=WIDTH, height=HEIGHT, extra=()):
    """A picture of the background with a red and a blue marker in the given corners."""
    run("convert", "-size", f"{width}x{height}", f"xc:{BACKGROUND}",
        "-fill", RED, "-draw", corner_box(red, width, height),
        "-fill", BLUE, "-draw", corner_box(blue, width, height), *extra, out)


def with_right_half_transparent(source, out):
    run("convert", source, "-alpha", "set", "-region", f"{WIDTH // 2}x{HEIGHT}+{WIDTH // 2}+0",
        "-alpha", "transparent", "+region", f"PNG32:{out}")


def with_exif_orientation(jpeg, orientation):
    """An APP1 EXIF block of the orientation tag alone right after the start of image.
    The IFD ends the block: heif-enc 1.15 reads the tag only from such a block."""
    tiff = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHII", ORIENTATION_TAG, 3, 1, orientation)
    payload = b"Exif\0\0" + tiff
    with open(jpeg, "rb") as f:
        data = f.read()
    with open(jpeg, "wb") as f:
        f.write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + data[2:])


def make_heif_files(out, scratch):
    lying = os.path.join(scratch, "lying.jpg")
    # Where the upright picture's markers lie in rows stored a quarter turn clockwise.
    markers(lying, red=("top", "right"), blue=("bottom", "right"), width=HEIGHT, height=WIDTH,
            extra=("-quality", "95"))
    with_exif_orientation(lying, TURNED_ANTICLOCKWISE)
    run("heif-enc", "-q", "90", lying, "-o", os.path.join(out, "turned.heic"))
    transposed = os.path.join(scratch, "transposed.jpg")
    markers(transposed, red=("top", "left"), blue=("bottom", "left"), width=HEIGHT, height=WIDTH,
            extra=("-quality", "95"))
    with_exif_orientation(transposed, TRANSPOSED)
    run("heif-enc", "-q", "90", transposed, "-o", os.path.join(out, "mirrored.heic"))

    deep = os.path.join(scratch, "upright16.png")
    markers(f"PNG48:{deep}", ("top", "left"), ("top", "right"), extra=("-depth", "16"))
    run("heif-enc", "-b", "10", "-q", "90", deep, "-o", os.path.join(out, "ten-bit.heic"))

    upright = os.path.join(scratch, "upright.png")
    markers(upright, ("top", "left"), ("top", "right"))
    half = os.path.join(scratch, "half-transparent.png")
    with_right_half_transparent(upright, half)
    run("heif-enc", "-q", "90", half, "-o", os.path.join(out, "alpha.heic"))
    return upright, half


STUFFED_NAL_BYTES = 1 << 20
# A NAL unit's header: type 39, a prefix SEI, which the decoder reads and skips.
PREFIX_SEI_HEADER = b"\x4e\x01"


def iloc_items(data):
    """The meta box's iloc: its position, the byte sizes of its fields and, per item, its
    id, construction method and where the fields of its base offset and of its one extent's
    length lie. heif-enc writes version 1, one extent an item, no extent index."""
    at = data.index(b"iloc") - 4
    version = data[at + 8]
    offset_size, length_size = data[at + 12] >> 4, data[at + 12] & 15
    base_size = data[at + 13] >> 4
    count = struct.unpack(">H", data[at + 14:at + 16])[0]
    pos, items = at + 16, []
    for _ in range(count):
        item_id, method = struct.unpack(">HH", data[pos:pos + 4]) if version == 1 else (
            struct.unpack(">H", data[pos:pos + 2])[0], 0)
        pos += 4 if version == 1 else 2
        base_at = pos + 2
        pos = base_at + base_size
        extents = struct.unpack(">H", data[pos:pos + 2])[0]
        assert extents == 1 and offset_size == 4 and length_size == 4 and base_size == 4
        items.append({"id": item_id, "method": method, "base_at": base_at, "length_at": pos + 2 + offset_size})
        pos += 2 + offset_size + length_size
    return items


def with_stuffed_nal(source, out, size):
    """The file with a NAL unit of `size` bytes of 00 00 03 appended to the data of its
    first coded item in the mdat box, every offset and length after it moved to fit."""
    with open(source, "rb") as f:
        data = bytearray(f.read())
    u32 = lambda at: struct.unpack(">I", data[at:at + 4])[0]
    items = [i for i in iloc_items(data) if i["method"] == 0]
    first = min(items, key=lambda i: u32(i["base_at"]))
    end = u32(first["base_at"]) + u32(first["length_at"])
    payload = PREFIX_SEI_HEADER + b"\x00\x00\x03" * (size // 3)
    nal = struct.pack(">I", len(payload)) + payload
    for item in items:
        if u32(item["base_at"]) >= end:
            data[item["base_at"]:item["base_at"] + 4] = struct.pack(">I", u32(item["base_at"]) + len(nal))
    data[first["length_at"]:first["length_at"] + 4] = struct.pack(">I", u32(first["length_at"]) + len(nal))
    mdat = data.index(b"mdat") - 4
    data[mdat:mdat + 4] = struct.pack(">I", u32(mdat) + len(nal))
    data[end:end] = nal
    with open(out, "wb") as f:
        f.write(data)


def make_webp_files(out, half):
    run("cwebp", "-quiet", "-q", "90", "-alpha_q", "100", half, "-o", os.path.join(out, "lossy-alpha.webp"))
    run("cwebp", "-quiet", "-lossless", half, "-o", os.path.join(out, "lossless-alpha.webp"))


def make_frame_files(out, scratch, upright):
    swapped = os.path.join(scratch, "swapped.png")
    markers(swapped, ("top", "right"), ("top", "left"))
    run("img2webp", "-loop", "0", "-lossless", "-d", "500", upright, swapped, "-o",
        os.path.join(out, "animated.webp"))
    run("convert", upright, swapped, "-type", "TrueColor", "-compress", "lzw", os.path.join(out, "pages.tiff"))
    run("convert", "-delay", "50", upright, swapped, os.path.join(out, "frames.gif"))


def make_dated_files(out, scratch):
    dated = os.path.join(scratch, "dated.jpg")
    run("convert", "-size", "320x240", "xc:rgb(200,220,240)", dated)
    run("exiftool", "-q", "-overwrite_original", "-ExifByteOrder=MM", "-EXIF:DateTimeOriginal=2025:07:14 09:30:00",
        dated)
    run("heif-enc", "-q", "90", dated, "-o", os.path.join(out, "dated.heic"))
    digitized = os.path.join(scratch, "digitized.jpg")
    run("convert", "-size", "320x240", "xc:rgb(40,30,20)", digitized)
    # exiftool's EXIF name of DateTimeDigitized.
    run("exiftool", "-q", "-overwrite_original", "-ExifByteOrder=II", "-EXIF:CreateDate=2024:02:29 18:00:00",
        digitized)
    run("cwebp", "-quiet", "-metadata", "exif", digitized, "-o", os.path.join(out, "digitized.webp"))


def make_tree(out):
    """tree/2.jpg, tree/10.jpg, tree/9/1.jpg, tree/9/deeper/1.jpg and tree/10/1.jpg, of widths
    10 to 14 in the order --recursive takes them, a file that is no picture, and
    tree/9/deeper/up, a link to tree itself."""
    tree = os.path.join(out, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    for folder in ("9/deeper", "10"):
        os.makedirs(os.path.join(tree, folder))
    for width, name in enumerate(["2.jpg", "10.jpg", "9/1.jpg", "9/deeper/1.jpg", "10/1.jpg"], start=10):
        run("convert", "-size", f"{width}x8", f"xc:{BACKGROUND}", os.path.join(tree, name))
    with open(os.path.join(tree, "notes.txt"), "w") as f:
        f.write("not a picture\n")
    os.symlink("../..", os.path.join(tree, "9", "deeper", "up"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        upright, half = make_heif_files(out, scratch)
        with_stuffed_nal(os.path.join(out, "turned.heic"), os.path.join(out, "stuffed.heic"), STUFFED_NAL_BYTES)
        make_webp_files(out, half)
        make_frame_files(out, scratch, upright)
        make_dated_files(out, scratch)
    make_tree(out)


if __name__ == "__main__":
    main()
