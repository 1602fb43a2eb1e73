"""What Windows reads from the shipped programs, read back from the built files with the
cross toolchain's windres: the version resource (Explorer's Properties, "Apps & features"),
the manifest (execution level, supported systems, DPI awareness) and the icons. The
version and the names expected are the build's own, handed over by CMake."""
import codecs
import functools
import os
import re
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

OUT = Path(os.environ["TRIVOLUX_OUT"])
WINDRES = os.environ["WINDRES"]
VERSION = os.environ["TRIVOLUX_VERSION"]
COMPANY = os.environ["TRIVOLUX_COMPANY_NAME"]
PRODUCT = os.environ["TRIVOLUX_PRODUCT_NAME"]
COPYRIGHT = os.environ["TRIVOLUX_COPYRIGHT"]

# program, execution level, per-monitor DPI aware
PROGRAMS = [
    ("shell/Trivolux.scr", "asInvoker", True),
    ("uninstall/Volusweep.exe", "requireAdministrator", True),
    ("writer/TrivoluxPack.exe", "asInvoker", False),
]
PROGRAM_FILES = [program for program, _, _ in PROGRAMS]

SUPPORTED_OS = {
    "Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
VOS_NT_WINDOWS32, VFT_APP = 0x40004, 0x1
US_ENGLISH, UNICODE = 0x409, 1200
ICON_SIZES = [(48, 32), (32, 32), (16, 32)]  # edge in pixels, bits per pixel

NS = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "compat": "urn:schemas-microsoft-com:compatibility.v1",
      "dpi2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}


@functools.cache
def resources(program):
    """The program's resources as windres writes them out: a resource script."""
    return subprocess.run([WINDRES, "-i", str(OUT / program), "-O", "rc"], check=True,
                          stdout=subprocess.PIPE, text=True).stdout


def resource_blocks(dump, header):
    """{name: body} of every top-level resource whose first line matches header (a regex
    whose first group is the resource's name)."""
    return dict(re.findall(rf"^{header}\n(.*?)^END$", dump, re.M | re.S))


def rc_text(body):
    """The bytes of a resource written as windres string literals, decoded."""
    literals = re.findall(r'^\s*"((?:[^"]|"")*)"', body, re.M)
    return "".join(codecs.decode(text.replace('""', '"'), "unicode_escape") for text in literals)


def version_resource(program):
    (body,) = resource_blocks(resources(program), r"(\S+) VERSIONINFO").values()
    fixed = {key: tuple(int(n, 0) for n in re.findall(r"\w+", numbers))
             for key, numbers in re.findall(r"^ (\w+) ([0-9a-fx, ]+)$", body, re.M)}
    strings = {key: value.replace('""', '"')
               for key, value in re.findall(r'VALUE "(\w+)", "((?:[^"]|"")*)"', body)}
    blocks = re.findall(r'BLOCK "([0-9A-Fa-f]{8})"', body)
    translation = tuple(int(n, 0) for n in re.search(r'VALUE "Translation", (\w+), (\w+)', body).groups())
    return fixed, strings, blocks, translation


def manifest(program):
    manifests = resource_blocks(resources(program), r"(1) 24 /\* RT_MANIFEST \*/")
    assert "1" in manifests, f"{program} carries no manifest"
    return ET.fromstring(rc_text(manifests["1"]))


def icon_groups(program):
    """{group name: [(edge, bits per pixel, image id)]}"""
    groups = resource_blocks(resources(program), r"(\S+) 14 /\* RT_GROUP_ICON \*/")
    # "width height colours pad" as octal escapes, planes, bits, bytes, image id
    entry = r'"\\(\d{3})\\\d{3}\\\d{3}\\\d{3}", \d+, (\d+), 0x[0-9a-f]+L, (\d+)'
    return {name: [(int(width, 8), int(bits), int(image)) for width, bits, image in re.findall(entry, body)]
            for name, body in groups.items()}


def icon_images(program):
    return resource_blocks(resources(program), r"(\d+) 3 /\* RT_ICON \*/")


def build_version_numbers():
    major, minor = VERSION.split(".")
    return int(major), int(minor), 0, 0


@pytest.mark.parametrize("program", PROGRAM_FILES)
def test_version_resource_names_the_program_with_the_build_version(program):
    fixed, strings, blocks, translation = version_resource(program)
    name = Path(program)
    assert fixed["FILEVERSION"] == fixed["PRODUCTVERSION"] == build_version_numbers()
    assert (fixed["FILEOS"], fixed["FILETYPE"]) == ((VOS_NT_WINDOWS32,), (VFT_APP,))
    assert {key: strings.get(key) for key in ("FileVersion", "ProductVersion", "CompanyName", "ProductName",
                                              "LegalCopyright", "OriginalFilename", "InternalName")} == {
        "FileVersion": VERSION, "ProductVersion": VERSION, "CompanyName": COMPANY, "ProductName": PRODUCT,
        "LegalCopyright": COPYRIGHT, "OriginalFilename": name.name, "InternalName": name.stem}
    assert strings.get("FileDescription", "").strip()
    # Windows looks up the strings under the language and code page that Translation names.
    assert translation == (US_ENGLISH, UNICODE)
    assert blocks == [f"{US_ENGLISH:04X}{UNICODE:04X}"]


@pytest.mark.parametrize("program, level, dpi_aware", PROGRAMS)
def test_manifest_asks_for_its_execution_level(program, level, dpi_aware):
    root = manifest(program)
    execution = root.findall(".//v3:requestedExecutionLevel", NS)
    assert [(e.get("level"), e.get("uiAccess")) for e in execution] == [(level, "false")]
    assert root.find("v1:assemblyIdentity", NS).get("version") == ".".join(map(str, build_version_numbers()))
    supported = {e.get("Id") for e in root.findall(".//compat:supportedOS", NS)}
    assert [system for system, guid in SUPPORTED_OS.items() if guid not in supported] == []
    assert [e.text for e in root.findall(".//dpi2005:dpiAware", NS)] == (["true/pm"] if dpi_aware else [])


def test_dialog_shows_the_version_of_the_resources():
    (dialog,) = resource_blocks(resources("shell/Trivolux.scr"), r"(2003) DIALOG[^\n]*").values()
    assert re.findall(r'RTEXT "([^"]*)"', dialog) == [VERSION]


def test_uninstaller_shows_the_saver_icon():
    saver_groups = icon_groups("shell/Trivolux.scr")
    uninstaller_groups = icon_groups("uninstall/Volusweep.exe")
    assert [(edge, bits) for edge, bits, _ in saver_groups["\"SSAVERICON\""]] == ICON_SIZES
    # Explorer shows a program's first icon group: the uninstaller has the one.
    (uninstaller_icon,) = uninstaller_groups.values()
    assert [(edge, bits) for edge, bits, _ in uninstaller_icon] == ICON_SIZES
    saver_images, uninstaller_images = icon_images("shell/Trivolux.scr"), icon_images("uninstall/Volusweep.exe")
    saver_by_edge = {edge: saver_images[str(image)] for edge, _, image in saver_groups["\"SSAVERICON\""]}
    assert all(uninstaller_images[str(image)] == saver_by_edge[edge] for edge, _, image in uninstaller_icon)
