#!/usr/bin/python3
"""atspi_read.py APP: what a screen reader finds of the application APP on the accessibility
bus (AT-SPI): one "role|name" line for every object, in the order a reader walks them (depth
first, children in order); line breaks in a name read as "\\n". Status 1 when APP is not
there."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def main(app_name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != app_name:
            continue
        for node in walk(app):
            name = (node.get_name() or "").replace("\n", "\\n")
            print(f"{node.get_role_name()}|{name}")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
