#!/usr/bin/python3
"""Acts on a running Velmora's Duvazuda over AT-SPI, as an assistive technology would.

Usage: atspi-do.py press <name>    presses the first showing button whose name contains <name>
       atspi-do.py select <name>   clicks the first showing list row whose name contains <name>
"""
import subprocess
import sys

import pyatspi


def find(node, test, depth=0):
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            return None
        if test(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), test, depth + 1) if depth < 60 else None
            if found is not None:
                return found
    except Exception:
        return None
    return None


def main():
    verb, name = sys.argv[1], sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    app = next(a for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
               if a is not None and (a.name or "") == "VelmoraProjectsApplication")
    if verb == "press":
        node = find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and name in (n.name or ""))
        if node is None:
            print(f"no button named {name!r}")
            return 1
        node.queryAction().doAction(0)
    elif verb == "select":
        node = find(app, lambda n: n.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL)
                    and name.lower() in (n.name or "").lower())
        if node is None:
            print(f"no row named {name!r}")
            return 1
        # Rows have no action of their own: a click in the middle of the row, where the element says it is.
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "1"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
