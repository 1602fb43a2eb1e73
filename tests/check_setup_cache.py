"""The cache of the libraries cmake/setup.sh builds from Debian's source packages: which
markers make it build again, which version it builds, and when it warns. The script's own
steps run against stand-ins for the archive (apt-cache, apt-get) and the build (cmake)."""
import os
import subprocess
from pathlib import Path

import pytest

SETUP = Path(__file__).resolve().parents[1] / "cmake" / "setup.sh"
PACKAGE, NEWEST, OLDER = "libjpeg-turbo", "1:2.1.5-2+deb12u1", "1:2.1.5-2"
OPTIONS = "-DWITH_TURBOJPEG=ON"

# The archive lists the versions of LISTED; apt-get downloads those of SERVED. A download
# is a .dsc holding its version, which dpkg-source turns into a changelog.
STUBS = {
    "apt-cache": 'for v in $LISTED; do echo "Package: $2"; echo "Version: $v"; echo; done',
    "apt-get": 'want=${4#*=}; echo "$want" >>"$DOWNLOADS"\n'
               'for v in $SERVED; do [ "$v" = "$want" ] && echo "$want" >"x_${want#*:}.dsc" && exit 0; done\n'
               'exit 100',
    "dpkg-source": 'mkdir -p "$4/debian"\n'
                   'printf "%s (%s) unstable; urgency=medium\\n\\n  * x\\n\\n -- A <a@b.c>  '
                   'Mon, 04 Jan 2027 00:00:00 +0000\\n" "$PACKAGE" "$(cat "$3")" >"$4/debian/changelog"',
    "cmake": 'echo "$@" >>"$BUILDS"\n'
             'for a; do case $a in -DCMAKE_INSTALL_PREFIX=*) mkdir -p "${a#*=}";; esac; done',
}


@pytest.fixture
def archive(tmp_path):
    stubs = tmp_path / "stubs"
    stubs.mkdir()
    for name, body in STUBS.items():
        (stubs / name).write_text("#!/bin/bash\n" + body + "\n")
        (stubs / name).chmod(0o755)
    return tmp_path


def marker(build):
    return build / "deps" / "libjpeg" / ".built"


def run_setup(build, listed, served):
    """build_library for libjpeg-turbo once: (what it downloaded, whether it built, stderr)."""
    downloads, builds = build / "downloads", build / "builds"
    for log in (downloads, builds):
        log.write_text("")
    env = dict(os.environ, PATH=f"{build / 'stubs'}:{os.environ['PATH']}", TRIVOLUX_BUILD=str(build),
               LISTED=" ".join(listed), SERVED=" ".join(served), PACKAGE=PACKAGE,
               DOWNLOADS=str(downloads), BUILDS=str(builds))
    script = (f'source "{SETUP}"; ensure_source_entry() {{ :; }}; opts=({OPTIONS}); '
              f'build_library libjpeg {PACKAGE} opts')
    done = subprocess.run(["bash", "-c", script], env=env, stderr=subprocess.PIPE, text=True, check=True)
    return downloads.read_text().split(), builds.read_text() != "", done.stderr


# what the cache's marker holds before, the versions served; then whether it builds, the
# version the marker names after, and whether it warns
CASES = {
    "no cache": (None, [NEWEST, OLDER], True, NEWEST, False),
    "current": (f"{OPTIONS}\n{PACKAGE} {NEWEST}\n", [NEWEST, OLDER], False, NEWEST, False),
    "an older setup's marker, without version": (f"{OPTIONS}\n", [NEWEST], True, NEWEST, False),
    "other options": (f"-DWITH_TURBOJPEG=OFF\n{PACKAGE} {NEWEST}\n", [NEWEST], True, NEWEST, False),
    "an older version, the newer one downloads": (f"{OPTIONS}\n{PACKAGE} {OLDER}\n", [NEWEST, OLDER], True,
                                                  NEWEST, False),
    "no cache, the newest does not download": (None, [OLDER], True, OLDER, True),
    "an older version, the newer one still does not download": (f"{OPTIONS}\n{PACKAGE} {OLDER}\n", [OLDER],
                                                                False, OLDER, True),
}


@pytest.mark.parametrize("before, served, builds, version, warns", CASES.values(), ids=CASES.keys())
def test_cache_follows_options_and_the_archives_version(archive, before, served, builds, version, warns):
    if before is not None:
        marker(archive).parent.mkdir(parents=True)
        marker(archive).write_text(before)
    downloads, built, stderr = run_setup(archive, [NEWEST, OLDER], served)
    assert built == builds
    assert marker(archive).read_text().splitlines()[1] == f"{PACKAGE} {version}"
    assert (NEWEST in stderr and OLDER in stderr and "warning" in stderr) == warns, stderr
    if before and OLDER in before:
        assert OLDER not in downloads, "a cache is never built again from its own or an older version"


def test_an_older_setups_cache_is_built_again_once(archive):
    marker(archive).parent.mkdir(parents=True)
    marker(archive).write_text(f"{OPTIONS}\n")
    assert run_setup(archive, [NEWEST], [NEWEST])[1]
    assert run_setup(archive, [NEWEST], [NEWEST]) == ([], False, "")
