#!/usr/bin/python3
"""Walks the accessibility tree of a running Velmora's Duvazuda over AT-SPI and reports, per window, the
headings and every interactive element without a name (only elements that are showing count).

Usage: atspi-walk.py [--forbid WORD,WORD...] [application name, default "VelmoraProjectsApplication"]
With --forbid, every showing element's name, description and text is searched for the words (case
matters: "Mac" is a word of a macOS text, "machine" is not) and each hit is reported.
Exit status 1 when an interactive element has no name or a forbidden word is found.
"""
import sys

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_PAGE_TAB,
}


def showing(node):
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


FORBIDDEN = []


def texts_of(node):
    texts = [node.name or "", node.description or ""]
    try:
        text = node.queryText()
        texts.append(text.getText(0, text.characterCount) or "")
    except Exception:
        pass
    return texts


def walk(node, depth, report, path):
    try:
        role = node.getRole()
        name = node.name or ""
        states = node.getState()
    except Exception:
        return
    if not showing(node):
        return
    label = f"{node.getRoleName()} '{name}'"
    for text in texts_of(node):
        for word in FORBIDDEN:
            if word in text:
                report["forbidden"].append(f"{word!r} in {node.getRoleName()}: {text!r}")
    if role == pyatspi.ROLE_HEADING:
        report["headings"].append(" > ".join(path + [label]))
    if role in INTERACTIVE and not name.strip():
        report["unnamed"].append(" > ".join(path + [label + f" ({node.getRoleName()})"]))
    if role in INTERACTIVE:
        report["interactive"] += 1
    if states.contains(pyatspi.STATE_MODAL):
        report["modal"].append(label)
    if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE):
        # A list's rows are named by their content; only the first few are looked at.
        children = range(min(node.childCount, 4))
    else:
        children = range(node.childCount)
    for i in children:
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, report, path + [label] if depth < 40 else path)


def main():
    arguments = sys.argv[1:]
    if len(arguments) >= 2 and arguments[0] == "--forbid":
        FORBIDDEN.extend(word for word in arguments[1].split(",") if word)
        arguments = arguments[2:]
    wanted = arguments[0] if arguments else "VelmoraProjectsApplication"
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    app = next((a for a in apps if a is not None and wanted.lower() in (a.name or "").lower()), None)
    if app is None:
        print(f"no application named {wanted!r} on the accessibility bus; found: {[a.name for a in apps if a]}")
        return 2
    failed = False
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is None or not showing(window):
            continue
        report = {"headings": [], "unnamed": [], "modal": [], "interactive": 0, "forbidden": []}
        walk(window, 0, report, [])
        print(f"== window '{window.name}' ({window.getRoleName()}): {report['interactive']} interactive elements")
        for heading in report["headings"]:
            print(f"   heading: {heading.split(' > ')[-1]}")
        for modal in report["modal"]:
            print(f"   modal: {modal}")
        for unnamed in report["unnamed"]:
            print(f"   NO NAME: {unnamed}")
            failed = True
        for hit in report["forbidden"]:
            print(f"   FORBIDDEN: {hit}")
            failed = True
        if FORBIDDEN and not report["forbidden"]:
            print(f"   none of {', '.join(FORBIDDEN)} in any name, description or text")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
