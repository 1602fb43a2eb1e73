"""What making one setup program costs with the authoring kit's makensis.exe under Wine,
against Debian's makensis on Linux, for the same package and songs: the whole command
(installer/make_setup.py, which reads the package and stages the files either way), taking
turns over five rounds (medians), and the setup program's size. Run by ./dev bench inside
the test environment (its Wine prefix).

    tests/bench/setup_compiler_bench.py BUILD_OUT
"""
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MAKE_SETUP = ROOT / "installer" / "make_setup.py"
ROUNDS = 5
# A cube of six photos of a common camera size, and two songs of a minute each, as MP3
# files (noise, which compresses no better than music does).
PACKAGE = ("--shape", "cube", "--demo-pictures", "6", "--demo-size", "4000x3000")
SONG_SECONDS = 60
TITLE = "Bench Sky"


def make_inputs(out, work):
    package = work / "bench.dat"
    wine_package = "Z:" + str(package).replace("/", "\\")
    subprocess.run(["wine", str(out / "writer" / "TrivoluxPack.exe"), wine_package, *PACKAGE, "--title", TITLE],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    songs = []
    for number in (1, 2):
        wave = work / f"song{number}.wav"
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", str(wave), "synth", str(SONG_SECONDS),
                        "pinknoise", "vol", "0.2"], check=True)
        song = work / f"juk0000{number}.mp3"
        subprocess.run(["lame", "--silent", "-b", "128", str(wave), str(song)], check=True)
        songs.append(song)
    return package, songs


def make_setup(out, package, songs, folder, makensis):
    started = time.perf_counter()
    subprocess.run([sys.executable, str(MAKE_SETUP), str(package), *map(str, songs), "--out", str(folder),
                    "--programs", str(out), *makensis], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - started, (folder / f"{TITLE} Setup.exe").stat().st_size


def main(out):
    out = Path(out).resolve()
    compilers = {"Linux makensis (Debian)": (),
                 "kit makensis.exe under Wine": ("--makensis", str(out / "kit" / "nsis" / "makensis.exe"))}
    times = {name: [] for name in compilers}
    sizes = {}
    with tempfile.TemporaryDirectory(prefix="setup-bench-") as work:
        work = Path(work)
        package, songs = make_inputs(out, work)
        print(f"package {package.stat().st_size} bytes, songs {sum(s.stat().st_size for s in songs)} bytes; "
              f"medians of {ROUNDS} rounds")
        for _ in range(ROUNDS):
            for number, (name, option) in enumerate(compilers.items()):
                seconds, sizes[name] = make_setup(out, package, songs, work / f"setup{number}", option)
                times[name].append(seconds)
    baseline = statistics.median(times["Linux makensis (Debian)"])
    print(f"{'compiler':30} {'seconds':>8} {'ratio':>6} {'setup bytes':>12}")
    for name in compilers:
        median = statistics.median(times[name])
        print(f"{name:30} {median:8.2f} {median / baseline:6.2f} {sizes[name]:12}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
