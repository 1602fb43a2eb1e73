"""The README's recipe from a photo folder to a setup program, its commands read out of
README.md and run as written from the repository root, in a HOME of the test's own that
holds the folders the recipe names."""
import os
import re
import subprocess
import tempfile

from setupkit import PROGRAM_FILES, ROOT, install_silently, installed_songs, tone

RECIPE = re.compile(r"<!-- recipe:linux -->\s*```sh\n(.*?)```\s*<!-- /recipe:linux -->", re.S)
# What Wine says when it is not kept quiet: Debian's wine32 hint, debug channels, a new prefix.
WINE_NOISE = re.compile(r"wine32 is missing|^[0-9a-f]{4}:(err|fixme|warn):|^wine: ", re.M)


def linux_recipe():
    found = RECIPE.findall((ROOT / "README.md").read_text())
    assert len(found) == 1, "README.md holds one Linux recipe between its markers"
    return found[0]


def photos(folder):
    folder.mkdir(parents=True)
    for number, colour in enumerate(("firebrick", "seagreen", "steelblue"), start=1):
        subprocess.run(["convert", "-size", "640x480", f"xc:{colour}", str(folder / f"IMG_{number:04}.jpg")],
                       check=True)


def test_the_readme_recipe_as_written_gives_the_setup_program(tmp_path):
    home = tmp_path / "home"
    photos(home / "Pictures" / "Holiday")
    music = home / "Music" / "Holiday"
    music.mkdir(parents=True)
    tone(music / "A walk on the beach.mp3", 1, "mp3")
    tone(music / "Evening.wav", 2)

    # Files, not pipes: the Wine services the commands start outlive them, holding their output.
    with tempfile.TemporaryFile("w+") as output:
        code = subprocess.run(["bash", "-euo", "pipefail", "-c", linux_recipe()], cwd=ROOT,
                              env={**os.environ, "HOME": str(home)}, stdout=output, stderr=output,
                              timeout=900).returncode
        output.seek(0)
        said = output.read()
    assert code == 0, said
    assert not WINE_NOISE.search(said), said

    setup = home / "Desktop" / "Holiday Setup.exe"
    assert sorted((home / "Desktop").iterdir()) == [setup]
    install_silently(setup)
    installed = PROGRAM_FILES / "Holiday"
    assert {"Holiday.dat", *installed_songs(["mp3", "wav"])} <= {path.name for path in installed.iterdir()}
