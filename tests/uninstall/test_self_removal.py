"""The self-removal script takes the uninstaller and its folder after the uninstaller has
exited, whatever characters the path holds."""
import pytest

import winedesk
from installed_saver import SCRIPT, InstalledSaver, removed_by_script, wait_until

PATHS = {
    "spaces": ("Program Files/Night Sky Savers/Night Sky", "/S"),
    "outside-ascii": ("Bildschirmschoner/Sch\u00f6ne N\u00e4chte \u00c9t\u00e9", "-s"),
    # Unescaped, %OS% would read Windows_NT: the script would delete the twin below.
    "percent": ("Savers/Night %OS%", "/Silent"),
}


@pytest.mark.parametrize("folder, switch", PATHS.values(), ids=PATHS.keys())
def test_script_removes_uninstaller_and_folder(request, folder, switch):
    SCRIPT.write_bytes(b"rem a stale script of an earlier run\r\n" * 64)
    saver = InstalledSaver(request.node.callspec.id, install_folder=folder)
    twin = saver.root / "Savers" / "Night Windows_NT"
    twin.mkdir(parents=True)
    (twin / "Volusweep.exe").write_bytes(saver.uninstaller.read_bytes())
    try:
        assert saver.run(switch) == (0, "")
        assert removed_by_script(saver)
        assert wait_until(lambda: not saver.folder.exists())
        assert (twin / "Volusweep.exe").exists()
        assert not saver.saver.exists() and saver.bystander.exists()
    finally:
        saver.remove()

