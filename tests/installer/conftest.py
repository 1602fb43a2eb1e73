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
