"""Driving the real Windows programs under Wine from the Linux side, as a user would.

Every helper works inside the environment that ./dev test prepares (WINEPREFIX,
DISPLAY, HOME with null sound); nothing here touches the user's own set-up.
"""
import contextlib
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

OUT = Path(os.environ.get("TRIVOLUX_OUT", Path(__file__).resolve().parents[2] / "build" / "out"))
PREFIX = Path(os.environ["WINEPREFIX"]) if "WINEPREFIX" in os.environ else None
DRIVE_C = PREFIX / "drive_c" if PREFIX else None


def temp_folder():
    """The Wine user's own temporary folder, where GetTempPath leads its programs."""
    folders = [p for p in DRIVE_C.glob("users/*/Temp") if p.is_dir()]
    assert len(folders) == 1, folders
    return folders[0]


def self_removal_scripts():
    """The uninstallers' self-removal scripts that have not yet deleted themselves."""
    return sorted(temp_folder().glob("DelUS*.bat"))


def binary(name):
    """Path of a built program, e.g. binary("shell/Trivolux.scr")."""
    path = OUT / name
    assert path.exists(), f"{path} is not built"
    return path


def windows_path(path):
    """The Windows form of a Linux path inside the prefix (C:\\...)."""
    rel = Path(path).resolve().relative_to(DRIVE_C.resolve())
    return "C:\\" + str(rel).replace("/", "\\")


def start(program, *args, cwd=None):
    """Starts a Windows program under Wine without waiting; returns the Popen."""
    return subprocess.Popen(["wine", str(program), *map(str, args)], cwd=cwd,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def run(program, *args, timeout=60, cwd=None, errors=False):
    """Runs a Windows program to its end; returns (exit code, stdout text), with its
    stderr after the stdout's lines when `errors` is true."""
    return _wine_to_end([str(program), *map(str, args)], timeout=timeout, cwd=cwd, errors=errors)


def _wine_to_end(args, timeout=60, cwd=None, errors=False):
    # Output goes through a file, not a pipe: a wineserver that this call starts inherits
    # the pipe and keeps it open for its idle seconds, so reading to the pipe's end would
    # wait for the server's exit as well.
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", *args], cwd=cwd, timeout=timeout, stdout=out,
                              stderr=subprocess.STDOUT if errors else subprocess.DEVNULL).returncode
        out.seek(0)
        return code, out.read().decode(errors="replace")


def xdotool(*args, check=True):
    done = subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    if check and done.returncode != 0:
        return None
    return done.stdout.decode().strip()


def find_windows(name, timeout=30.0):
    """X window ids whose title matches `name` exactly, waiting up to `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        found = xdotool("search", "--name", f"^{name}$")
        if found:
            return found.split()
        if time.monotonic() > deadline:
            return []
        time.sleep(0.2)


def visible_windows():
    """The X ids of the top-level windows that show on the screen."""
    found = xdotool("search", "--maxdepth", "1", "--onlyvisible", "--name", "", check=False)
    return set(found.split())


def window_geometry(window):
    """(x, y, width, height) of an X window."""
    text = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in text.splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot(path, window="root"):
    """Saves a PNG of the whole display (or of one window) and returns its path. A window
    that goes away meanwhile can leave `import` waiting for ever: it is given 60 s."""
    subprocess.run(["import", "-window", str(window), str(path)], check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Path(path)


RGB_FORMAT = "%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]"


def _rgb(png, *operations):
    text = subprocess.run(["convert", str(png), *operations, "-format", RGB_FORMAT, "info:"],
                          check=True, stdout=subprocess.PIPE).stdout.decode()
    return tuple(int(value) for value in text.strip().split(","))


def pixel(png, x, y):
    """(r, g, b) of one pixel of an image file, 0..255."""
    return _rgb(png, "-crop", f"1x1+{x}+{y}", "+repage")


def region_mean(png, x, y, width, height):
    """Mean (r, g, b) of a rectangle of an image file, 0..255."""
    return _rgb(png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-scale", "1x1!")


def region_max(png, x, y, width, height):
    """Brightest value of each channel in a rectangle of an image file, 0..255."""
    return _region_extreme(png, x, y, width, height, "maxima")


def region_min(png, x, y, width, height):
    """Darkest value of each channel in a rectangle of an image file, 0..255."""
    return _region_extreme(png, x, y, width, height, "minima")


def _region_extreme(png, x, y, width, height, extreme):
    values = []
    for channel in "RGB":
        text = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                               "-channel", channel, "-separate", "-format", f"%[fx:round(255*{extreme})]", "info:"],
                              check=True, stdout=subprocess.PIPE).stdout.decode()
        values.append(int(text.strip()))
    return tuple(values)


def lit_columns(png, x, y, width, height, threshold=128):
    """The x positions (from the image's left) of the rectangle's columns that hold a
    pixel brighter than `threshold` in any channel."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    lit = set()
    for row in range(height):
        for column in range(width):
            at = 3 * (row * width + column)
            if max(raw[at:at + 3]) > threshold:
                lit.add(x + column)
    return sorted(lit)


def lit_box(png, x, y, width, height, threshold=128):
    """(left, top, right, bottom) in the image's coordinates of the rectangle's pixels
    brighter than `threshold` in any channel, or None."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    rows, columns = [], []
    for row in range(height):
        line = raw[3 * row * width:3 * (row + 1) * width]
        lit = [k for k in range(width) if max(line[3 * k:3 * k + 3]) > threshold]
        if lit:
            rows.append(row)
            columns += (lit[0], lit[-1])
    return (x + min(columns), y + rows[0], x + max(columns), y + rows[-1]) if rows else None


def colour_counts(png, x, y, width, height, colours, near):
    """For each of `colours`, how many pixels of the rectangle lie within `near` of it
    in every channel."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    counts = [0] * len(colours)
    for at in range(0, len(raw) - 2, 3):
        for number, colour in enumerate(colours):
            if all(abs(raw[at + k] - colour[k]) <= near for k in range(3)):
                counts[number] += 1
    return counts


def colour_places(png, x, y, width, height, colours, near, step=2):
    """For each of `colours`, where the rectangle's pixels within `near` of it lie, every
    `step`-th row and column looked at: (count, mean y, (left, top, right, bottom)), the
    places in the image's coordinates; (0, None, None) for a colour not found."""
    raw = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    found = [[0, 0, None] for _ in colours]
    for row in range(0, height, step):
        for column in range(0, width, step):
            at = 3 * (row * width + column)
            pixel_rgb = raw[at:at + 3]
            for number, colour in enumerate(colours):
                if all(abs(pixel_rgb[k] - colour[k]) <= near for k in range(3)):
                    place = found[number]
                    place[0] += 1
                    place[1] += y + row
                    box = place[2] or [x + column, y + row, x + column, y + row]
                    place[2] = [min(box[0], x + column), min(box[1], y + row),
                                max(box[2], x + column), max(box[3], y + row)]
                    break
    return [(count, total / count if count else None, tuple(box) if box else None)
            for count, total, box in found]


def differing_pixels(png, other):
    """How many pixels of two image files of one size differ."""
    done = subprocess.run(["compare", "-metric", "AE", str(png), str(other), "null:"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(float(done.stderr.decode().split()[0]))


def wait_until(condition, timeout=20.0):
    """Whether `condition()` came true within `timeout` seconds, asked every 0.2 s."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def reg(*args):
    """`wine reg ...`; returns (exit code, output text)."""
    return _wine_to_end(["reg", *args])


def reg_value(key, name):
    """The data of a registry value as `reg query` prints it, or None when it is missing."""
    code, text = reg("query", key, "/v", name)
    if code != 0:
        return None
    for line in text.splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] == name:
            return parts[2].strip() if len(parts) == 3 else ""
    return None


def wait_exit(process, timeout=20.0):
    """Exit code of a started process, or None when it is still running after `timeout`."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def stop(process):
    if process.poll() is None:
        process.kill()
        process.wait(timeout=10)


def fresh_dir(path):
    path = Path(path)
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


@contextlib.contextmanager
def small_disk(path, size):
    """`path`, a new empty folder, on a tmpfs of `size` ("96k") for the scope: a disk that
    fills up. Yields whether it could be mounted (it takes root)."""
    folder = fresh_dir(path)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)],
                             stderr=subprocess.DEVNULL).returncode == 0
    try:
        yield mounted
    finally:
        if mounted:
            subprocess.run(["umount", str(folder)], check=True)
