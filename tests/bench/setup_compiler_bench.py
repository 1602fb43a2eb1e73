"""What making one setup program costs: TrivoluxPack.exe --from PKG --setup from the
authoring kit under Wine (the package checked and copied, the files staged, the kit's
makensis.exe run), against the floor of any maker that uses NSIS: Debian's Linux makensis
compressing the very same package, songs and programs with the same compressor into a bare
installer. Five rounds taking turns (medians), and the setup programs' sizes. Run by
./dev bench inside the test environment (its Wine prefix).

    tests/bench/setup_compiler_bench.py BUILD_OUT
"""
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROUNDS = 5
# A cube of six photos of a common camera size, and two songs of a minute each, as MP3
# files (noise, which compresses no better than music does).
PACKAGE = ("--shape", "cube", "--demo-pictures", "6", "--demo-size", "4000x3000")
SONG_SECONDS = 60
TITLE = "Bench Sky"
PROGRAMS = ("Trivolux.scr", "SaverIcon.ico", "Volusweep.exe")
# Saver.nsi's compressor, and nothing else: no pages, no plug-ins.
BARE_SCRIPT = """Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
OutFile "{out}"
Section
{files}
SectionEnd
"""


def windows(path):
    return "Z:" + str(path).replace("/", "\\")


def make_inputs(kit, work):
    package = work / "bench.dat"
    subprocess.run(["wine", str(kit / "TrivoluxPack.exe"), windows(package), *PACKAGE, "--title", TITLE],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    songs = []
    for number in (1, 2):
        wave = work / f"song{number}.wav"
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", str(wave), "synth", str(SONG_SECONDS),
                        "pinknoise", "vol", "0.2"], check=True)
        song = work / f"song{number}.mp3"
        subprocess.run(["lame", "--silent", "-b", "128", str(wave), str(song)], check=True)
        songs.append(song)
    return package, songs


def timed(command):
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def with_kit(kit, package, songs, folder):
    songs = [option for song in songs for option in ("--song", windows(song))]
    seconds = timed(["wine", str(kit / "TrivoluxPack.exe"), "--from", windows(package), "--setup", windows(folder),
                     *songs])
    return seconds, (folder / f"{TITLE} Setup.exe").stat().st_size


def bare(kit, package, songs, folder):
    folder.mkdir(exist_ok=True)
    files = [package, *songs, *(kit / name for name in PROGRAMS)]
    script = folder / "bare.nsi"
    out = folder / "bare.exe"
    script.write_text(BARE_SCRIPT.format(out=out, files="\n".join(f'File "{path}"' for path in files)))
    return timed(["makensis", "-V2", str(script)]), out.stat().st_size


def main(out):
    kit = Path(out).resolve() / "kit"
    makers = {"kit TrivoluxPack --setup": with_kit, "bare Linux makensis": bare}
    times = {name: [] for name in makers}
    sizes = {}
    with tempfile.TemporaryDirectory(prefix="setup-bench-") as work:
        work = Path(work)
        package, songs = make_inputs(kit, work)
        print(f"package {package.stat().st_size} bytes, songs {sum(s.stat().st_size for s in songs)} bytes; "
              f"medians of {ROUNDS} rounds")
        for _ in range(ROUNDS):
            for number, (name, maker) in enumerate(makers.items()):
                seconds, sizes[name] = maker(kit, package, songs, work / f"setup{number}")
                times[name].append(seconds)
    baseline = statistics.median(times["bare Linux makensis"])
    print(f"{'maker':30} {'seconds':>8} {'ratio':>6} {'setup bytes':>12}")
    for name in makers:
        median = statistics.median(times[name])
        print(f"{name:30} {median:8.2f} {median / baseline:6.2f} {sizes[name]:12}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
