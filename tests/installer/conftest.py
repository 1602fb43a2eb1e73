"""What a desk for the setup programs needs around each test. The helpers are imported
inside the fixtures: conftest files load before the desk plugin names the desk's prefix."""
import pytest


@pytest.fixture
def no_chosen_saver():
    """A desktop without a chosen screen saver, before the test and after it."""
    import winedesk
    from setupkit import DESKTOP

    def clear():
        for value in ("SCRNSAVE.EXE", "ScreenSaveActive"):
            winedesk.reg("delete", DESKTOP, "/v", value, "/f")

    clear()
    yield
    clear()


@pytest.fixture
def front_window():
    """Another program's window in front, as the Display control panel is for "/c"."""
    import winedesk
    notepad = winedesk.start("notepad.exe")
    # The first program on a fresh desk also starts Wine's own services: allow for a slow machine.
    assert winedesk.find_windows("Untitled - Notepad", timeout=60), "notepad did not open"
    yield notepad
    winedesk.stop(notepad)
