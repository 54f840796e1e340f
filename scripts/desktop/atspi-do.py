#!/usr/bin/python3
"""Acts on a running Velmora's Duvazuda over AT-SPI, as an assistive technology would.

Usage: atspi-do.py press <name>    presses the first showing button whose name contains <name>
       atspi-do.py select <name>   selects the first showing list row whose name contains <name>: a
                                   click on X11; where no pointer can be driven (Wayland) or the click
                                   is refused, the row's own action
       atspi-do.py activate <name> triggers the menu item named <name> (its menu need not be open)
"""
import os
import subprocess
import sys

import pyatspi


def find(node, test, depth=0, showing_only=True):
    try:
        states = node.getState()
        if showing_only and not states.contains(pyatspi.STATE_SHOWING):
            return None
        if test(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), test, depth + 1, showing_only) if depth < 60 else None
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
        if os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
            # A click in the middle of the row, where the element says it is, as a user would.
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                            str(box.y + box.height // 2), "click", "1"], check=True)
        else:
            # No pointer to drive: the row's own action (Qt's list rows toggle their selection).
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if not names:
                print(f"row {node.name!r} has no action")
                return 1
            action.doAction(0)
    elif verb == "activate":
        node = find(app, lambda n: n.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM)
                    and name in (n.name or ""), showing_only=False)
        if node is None:
            print(f"no menu item named {name!r}")
            return 1
        node.queryAction().doAction(0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
