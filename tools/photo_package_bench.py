#!/usr/bin/env python3
"""What a folder of camera photos costs as a slideshow package made with default options:
the package's size, the writer's time (in all and per photo) and the setup program's size
and build time, for the authoring kit built here and, with --baseline, another built
checkout (an older one) in the same run.

    tools/photo_package_bench.py [--baseline OTHER-CHECKOUT] [--work DIR] [-- OPTION ...]

The baseline's package comes from OTHER-CHECKOUT/build/out/writer/TrivoluxPack.exe and its
setup program from its installer/make_setup.py where it has one (checkouts before the setup
maker moved into the writer), else from its kit's TrivoluxPack.exe --setup.

Options after "--" go to this build's writer only (e.g. "--max-size 2048x2048").

The folder is made once by code (kept in DIR/photos, default build/photo-bench): 34 photos
of about 24 megapixels as phones and cameras take them, 4:3 and 3:2 landscapes, 3:4 and
9:16 portraits, fractal plasma with a little noise (about 2.8 MB a JPEG at quality 90, as a
camera's photo); four of them HEIC, four WebP, four JPEGs stored lying down with an EXIF
orientation of 6. The writer runs under Wine (WINEPREFIX and the like from the caller: run
it inside the environment of ./dev bench, or any prefix of your own); an old make_setup.py
runs natively.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
PHOTO_COUNT = 34
# (width, height) as the photo stands upright, and how many of each.
SHAPES = [((5664, 4248), 10), ((6000, 4000), 10), ((4248, 5664), 8), ((3672, 6528), 6)]
HEIC_EVERY, WEBP_EVERY, LYING_EVERY = 8, 8, 8  # photo k is HEIC when k % 8 == 3, WebP at 5, lying at 7
MAKERS = 6  # photos made side by side


def shapes():
    for size, count in SHAPES:
        yield from [size] * count


def make_photo(folder, k, size):
    width, height = size
    lying = k % LYING_EVERY == 7
    stored = (height, width) if lying else (width, height)
    jpeg = folder / f"IMG_{k:04d}.jpg"
    subprocess.run(["convert", "-seed", str(k + 1), "-size", f"{stored[0]}x{stored[1]}", "plasma:fractal",
                    "-blur", "0x1.5", "-attenuate", "0.1", "+noise", "Gaussian", "-fill", "none",
                    "-stroke", "white", "-strokewidth", "24", "-draw",
                    f"circle {stored[0] // 2},{stored[1] // 2} {stored[0] // 2},{stored[1] // 2 + min(stored) // 3}",
                    "-quality", "90", "-sampling-factor", "2x2", str(jpeg)], check=True)
    if k % HEIC_EVERY == 3:
        subprocess.run(["heif-enc", "-q", "80", str(jpeg), "-o", str(jpeg.with_suffix(".heic"))], check=True,
                       stdout=subprocess.DEVNULL)
        jpeg.unlink()
    elif k % WEBP_EVERY == 5:
        subprocess.run(["cwebp", "-quiet", "-q", "85", str(jpeg), "-o", str(jpeg.with_suffix(".webp"))],
                       check=True)
        jpeg.unlink()
    elif lying:
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", str(jpeg)], check=True)


def make_folder(work):
    folder = work / "photos"
    stamp = folder / ".made"
    if stamp.exists():
        return folder
    folder.mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(MAKERS) as makers:
        list(makers.map(lambda job: make_photo(folder, *job), enumerate(shapes())))
    stamp.touch()
    return folder


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def timed(command, **options):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **options)
    return time.monotonic() - start


def setup_command(tree, package, setup):
    """How the checkout `tree` makes the setup program of `package` in `setup`."""
    script = tree / "installer" / "make_setup.py"
    if script.exists():
        return [sys.executable, str(script), str(package), "--out", str(setup),
                "--programs", str(tree / "build" / "out")]
    return ["wine", str(tree / "build" / "out" / "kit" / "TrivoluxPack.exe"), "--from", windows_path(package),
            "--setup", windows_path(setup)]


def measure(name, tree, folder, work, options=()):
    package = work / f"{name}.dat"
    setup = work / f"{name}-setup"
    setup.mkdir(exist_ok=True)
    tool = tree / "build" / "out" / "writer" / "TrivoluxPack.exe"
    writing = timed(["wine", str(tool), windows_path(package), "--shape", "slideshow", "--title", f"Photos {name}",
                     "--pictures", windows_path(folder), *options])
    building = timed(setup_command(tree, package, setup))
    setup_size = sum(f.stat().st_size for f in setup.iterdir())
    return name, package.stat().st_size, writing, setup_size, building


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", type=Path, help="another built checkout to compare with")
    parser.add_argument("--work", type=Path, default=ROOT / "build" / "photo-bench")
    parser.add_argument("options", nargs=argparse.REMAINDER, help="-- and options for this build's writer")
    args = parser.parse_args()
    options = args.options[1:] if args.options[:1] == ["--"] else args.options
    args.work.mkdir(parents=True, exist_ok=True)
    folder = make_folder(args.work)
    photos = sum(f.stat().st_size for f in folder.iterdir() if not f.name.startswith("."))
    print(f"{PHOTO_COUNT} photos, {photos / 1e6:.1f} MB, in {folder}")
    rows = []
    if args.baseline:
        rows.append(measure("baseline", args.baseline, folder, args.work))
    rows.append(measure("this-build", ROOT, folder, args.work, options))
    print(f"{'writer':<12} {'package MB':>10} {'writer s':>9} {'s/photo':>8} {'setup MB':>9} {'setup s':>8}")
    for name, size, writing, setup_size, building in rows:
        print(f"{name:<12} {size / 1e6:>10.1f} {writing:>9.1f} {writing / PHOTO_COUNT:>8.2f} "
              f"{setup_size / 1e6:>9.1f} {building:>8.1f}")
    if args.baseline:
        print(f"package {rows[0][1] / rows[1][1]:.1f}x smaller, setup program made {rows[0][4] / rows[1][4]:.1f}x faster")


if __name__ == "__main__":
    main()
