"""The authoring kit alone, as an author on a new Windows has it: a prefix as wineboot made
it, the kit's zip unzipped into C:\\Kit, a folder of photos and one of songs; one command of
the kit makes the setup program, which installs, shows the photos full-screen, configures
and uninstalls; afterwards every file of the prefix and every registry value is as it was
before the install.

"Fresh" holds because the desk's prefix is a clone of the test template, which `wineboot -i`
made and nothing writes to afterwards (cmake/test-env.sh); the test checks that its drive
holds only what wineboot puts there before it unzips the kit."""
import hashlib
import os
import subprocess
import zipfile

import winedesk
from setupkit import (DESKTOP, SHOTS, WORK, Installation, configure_sound_off, registry_values, run_saver_full_screen,
                      tone)

TITLE = "Summer Photos"
VERSION = os.environ["TRIVOLUX_VERSION"]
KIT = winedesk.DRIVE_C / "Kit"
# What wineboot makes on the drive of a new prefix.
NEW_DRIVE = {"ProgramData", "Program Files", "Program Files (x86)", "users", "windows"}
# The cube's six faces: photos of each kind a camera or phone gives, landscape and portrait,
# each in a colour of its own: (file, size, colour, how it is made from a PNG).
PHOTOS = (("beach.jpg", "480x320", (220, 40, 40), "convert"),
          ("tower.jpeg", "320x480", (40, 200, 40), "convert"),
          ("phone photo.heic", "480x320", (40, 60, 220), "heif-enc"),
          ("phone portrait.HEIC", "320x480", (40, 210, 210), "heif-enc"),
          ("shared.webp", "320x480", (230, 220, 40), "cwebp"),
          ("shared wide.webp", "480x320", (210, 40, 210), "cwebp"))
NEAR = 60  # per channel: JPEG, the scene's light and the screen between photo and pixel
REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")
# What Wine itself writes while programs run, whatever they do:
#   its own keys' last-write times (#time= lines, and the time after each key's name) in the
#   registry files, which are compared by keys and values instead;
#   the console's defaults, which it records when the first console program runs (the
#   uninstaller's self-removal script is the first here);
#   the display adapters, which it records anew for every desktop it opens (the adapter's
#   class key holds the time it was found);
#   the sound devices, which it records the first time a program plays sound (the saver's
#   songs), under names and GUIDs of its own.
WINES_OWN_KEYS = (r"HKEY_CURRENT_USER\Console", r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Video",
                  r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}",
                  r"HKEY_CURRENT_USER\Software\Microsoft\ActiveMovie\devenum",
                  r"HKEY_CURRENT_USER\Software\Wine\Drivers\winealsa.drv",
                  r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\MMDevices")


def make_photo(folder, name, size, colour, tool):
    png = folder / "source.png"
    subprocess.run(["convert", "-size", size, "xc:rgb({},{},{})".format(*colour), str(png)], check=True)
    target = folder / name
    command = {"convert": ["convert", str(png), "-quality", "95", str(target)],
               "heif-enc": ["heif-enc", "-q", "95", str(png), "-o", str(target)],
               "cwebp": ["cwebp", "-quiet", "-q", "95", str(png), "-o", str(target)]}[tool]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    png.unlink()


def prefix_files():
    """Every folder, link and file of the prefix (a file by size and SHA-256), but for the
    registry files, which are compared by what they hold, and the folder where the tests
    export registry keys."""
    found = {}
    for path in winedesk.PREFIX.rglob("*"):
        name = path.relative_to(winedesk.PREFIX).as_posix()
        if name in REGISTRY_FILES or name.startswith(f"drive_c/{WORK.name}"):
            continue
        if path.is_symlink():
            found[name] = ("link", os.readlink(path))
        elif path.is_dir():
            found[name] = None
        else:
            found[name] = (path.stat().st_size, hashlib.sha256(path.read_bytes()).hexdigest())
    return found


def registry_file_values(path, root):
    """Key path -> {value name: data} of one of Wine's registry files; a value's data that
    runs over several lines (a trailing "\\") is joined."""
    keys, current, pending = {}, None, ""
    for line in path.read_text(encoding="utf-8", errors="surrogateescape").splitlines():
        line = pending + line.lstrip() if pending else line
        pending = ""
        if line.startswith("["):
            name = line[1:line.rindex("]")].replace("\\\\", "\\")
            current = keys.setdefault(f"{root}\\{name}" if name else root, {})
        elif current is not None and line.endswith("\\"):
            pending = line[:-1]
        elif current is not None and line and not line.startswith((";", "#time=")):
            value, _, data = line.partition("=")
            current[value] = data
    return keys


def registry():
    """Every key, and every value of a key, as one line each, as the server leaves them on
    its files, but for Wine's own records."""
    # The server writes its registry to its files when it ends; the desk's is started again.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], timeout=60)
    lines = set()
    for name, root in (("system.reg", "HKEY_LOCAL_MACHINE"), ("user.reg", "HKEY_CURRENT_USER"),
                       ("userdef.reg", "HKEY_USERS\\.Default")):
        for key, values in registry_file_values(winedesk.PREFIX / name, root).items():
            if not key.startswith(WINES_OWN_KEYS):
                lines.add(f"[{key}]")
                lines.update(f"[{key}] {value}={data}" for value, data in values.items())
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return lines


def snapshot():
    return prefix_files(), registry()


def differences(before, after):
    """What differs between two snapshots, one line each."""
    files = [f"{name}: {before[0].get(name, 'missing')} -> {after[0].get(name, 'missing')}"
             for name in sorted(before[0].keys() | after[0].keys()) if before[0].get(name) != after[0].get(name)]
    keys = [f"gone {line}" for line in sorted(before[1] - after[1])] + \
           [f"new {line}" for line in sorted(after[1] - before[1])]
    return files + keys


def one_command_setup():
    """The kit's one command, from C:\\Kit with nothing else on the path: the setup program."""
    photos = winedesk.fresh_dir(winedesk.DRIVE_C / "Photos")
    for photo in PHOTOS:
        make_photo(photos, *photo)
    songs = winedesk.fresh_dir(winedesk.DRIVE_C / "Songs")
    tone(songs / "01 Waves.wav", 1)
    tone(songs / "Gulls at noon.mp3", 2, "mp3")
    dist = winedesk.DRIVE_C / "Dist"
    environment = {name: value for name, value in os.environ.items() if name != "WINEPATH"}
    done = subprocess.run(["wine", r"C:\Kit\TrivoluxPack.exe", "--setup", r"C:\Dist", "--pictures", r"C:\Photos",
                           "--songs", r"C:\Songs", "--title", TITLE], cwd=winedesk.DRIVE_C, env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    assert done.returncode == 0, done.stdout.decode(errors="replace")
    setup = dist / f"{TITLE} Setup.exe"
    assert setup.is_file()
    return setup


def photo_pixels(shot):
    """How many pixels of the screen show each photo's colour."""
    return winedesk.colour_counts(shot, 0, 0, 1024, 768, [colour for _, _, colour, _ in PHOTOS], NEAR)


def test_the_kit_alone_makes_a_setup_that_leaves_a_fresh_prefix_as_it_was(no_chosen_saver):
    assert {path.name for path in winedesk.DRIVE_C.iterdir()} == NEW_DRIVE
    with zipfile.ZipFile(winedesk.OUT / f"Trivolux-Authoring-{VERSION}.zip") as archive:
        archive.extractall(KIT)
    setup = one_command_setup()
    before = snapshot()
    installation = Installation(TITLE)

    code, _ = winedesk.run(setup, "/S", cwd=winedesk.DRIVE_C, timeout=120)
    assert code == 0
    SHOTS.mkdir(exist_ok=True)
    shot = run_saver_full_screen(registry_values(DESKTOP)["SCRNSAVE.EXE"], SHOTS / "kit-alone-saver.png")
    counts = photo_pixels(shot)
    assert sum(count > 200 for count in counts) >= 2, f"the screen shows too few of the photos: {counts}"
    assert max(winedesk.region_mean(shot, 0, 0, 200, 200)) < 5, "the screen around the scene is not black"
    assert configure_sound_off(installation) == 0

    installation.uninstall_silently()
    changed = differences(before, snapshot())
    assert not changed, "\n".join(changed)
