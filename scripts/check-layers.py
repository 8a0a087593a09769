#!/usr/bin/env python3
"""Checks the layering of the source tree: which folder may include and link which.

The layers, lowest first: data/ (the engine, the only folder that speaks to SQLite and libpq), controls/
(widgets every window uses), the feature folders, and app/ (the Ledger executable). A folder may
use its own layer's folder and the layers below it; features do not use each other. Tests and
benchmarks may use everything. Prints every crossing and exits 1 when there is one.
"""
import pathlib
import re
import sys

FEATURES = {"accounts", "journal", "reports", "files", "setup", "accessories", "import", "dbrepair"}
LIBRARY_FOLDER = {  # the library each folder builds, as named in target_link_libraries
    "tavrel_data": "data", "tavrel_controls": "controls", "tavrel_app": "app",
    **{f"tavrel_{f}": f for f in FEATURES},
}


def allowed(user: str) -> set[str]:
    if user == "data":
        return {"data"}
    if user == "controls":
        return {"data", "controls"}
    if user in FEATURES:
        return {"data", "controls", user}
    if user == "app":
        return {"data", "controls", "app"} | FEATURES
    return set()  # not a layer: resources/, scripts/ ...


def main(root: pathlib.Path) -> int:
    crossings = []
    layers = ["data", "controls", "app", *sorted(FEATURES)]
    for path in sorted(p for layer in layers for p in (root / layer).rglob("*")):
        rel = path.relative_to(root)
        folder = rel.parts[0]
        if path.suffix not in {".cpp", ".h"} and path.name != "CMakeLists.txt":
            continue
        text = path.read_text(encoding="utf-8")
        if path.suffix == ".txt":  # CMakeLists.txt: what each layer's targets link
            for call in re.finditer(r"target_link_libraries\(([^)]*)\)", text):
                for name in call.group(1).split()[1:]:
                    used = LIBRARY_FOLDER.get(name)
                    if used and used not in allowed(folder):
                        crossings.append(f"{rel}: links {name} ({used}/)")
                    if name.startswith("SQLite::") and folder != "data":
                        crossings.append(f"{rel}: links {name}; only data/ speaks to SQLite")
                    if name == "PkgConfig::PQ" and folder != "data":
                        crossings.append(f"{rel}: links {name}; only data/ speaks to libpq")
            continue
        for number, line in enumerate(text.splitlines(), 1):
            quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if quoted:
                target = quoted.group(1)
                used = target.split("/")[0] if "/" in target else None
                if used is None and not target.endswith((".moc", ".cpp")):
                    crossings.append(f"{rel}:{number}: include names no folder: {target}")
                elif used and used not in allowed(folder):
                    crossings.append(f"{rel}:{number}: includes {target} ({used}/ is not below {folder}/)")
            if re.search(r"sqlite3|SQLITE_", line) and folder != "data":
                crossings.append(f"{rel}:{number}: speaks to SQLite ({line.strip()}); only data/ does")
            if re.match(r"\s*#\s*include\s+<(libpq-fe|libpq/.*|pg_config.*|postgres.*)\.h>", line) and folder != "data":
                crossings.append(f"{rel}:{number}: includes a libpq header; only data/ speaks to libpq")
    for crossing in crossings:
        print(crossing)
    return 1 if crossings else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)))
