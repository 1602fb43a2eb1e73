"""Makes the shared end-to-end helpers (tests/e2e/winedesk.py) importable here."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
