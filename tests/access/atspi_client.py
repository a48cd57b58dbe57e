#!/usr/bin/python3
"""Reads the trainer's screen through the AT-SPI bus, as a screen reader does:
the title screen, question 1-1 and its answers by name after "Обучение", the
answer the marker is on after Down, and the verdict after Enter.
Keys go in as the X server's own (xdotool).
  atspi_client.py CONTENT_DIR PROGRAM_PID"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT = 5.0  # seconds any one step may take


def fail(message):
    print("atspi_client: " + message, file=sys.stderr)
    sys.exit(1)


def until(what, find):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.05)
    fail("no " + what + " within %.0f s" % WAIT)


def fresh(node):
    # Read what the program says now, not what the bus library kept.
    node.clear_cache()
    return node


def program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "marvik":
            return app
    return None


def parts(frame):
    """The screen's parts: (role, name, description, focused), ahead of the bar."""
    frame = fresh(frame)
    out = []
    for i in range(frame.get_child_count()):
        child = frame.get_child_at_index(i)
        if child is None:
            return None
        fresh(child)
        role = child.get_role()
        if role not in (Atspi.Role.LABEL, Atspi.Role.PUSH_BUTTON):
            break
        focused = child.get_state_set().contains(Atspi.StateType.FOCUSED)
        out.append((role, child.get_name(), child.get_description(), focused))
    return out


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def windows(pid):
    """The program's windows on the screen: the main window, and a pop-up while one is open."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, text=True)
    return found.stdout.split()


def main():
    content, pid = sys.argv[1], int(sys.argv[2])
    with open(content + "/Texts/1-1.txt", "rb") as f:
        lines = [l.rstrip("\r") for l in f.read().decode("cp1251").split("\n")]
    question, answers = lines[0], [a for a in lines[1:6] if a]

    app = until("program on the bus", program)
    frame = until("main window", lambda: fresh(app).get_child_at_index(0)
                  if fresh(app).get_child_count() > 0 else None)
    title = "Marvik 2006 год (версия 2.8)"
    until("title screen", lambda: True if (parts(frame) or [(0, "")])[0][1] == title else None)

    # Keys reach the window once it has the keyboard.
    until("active main window", lambda: True if fresh(frame).get_state_set().contains(
        Atspi.StateType.ACTIVE) else None)
    key("F1")  # "Действия"
    until("pop-up menu", lambda: True if len(windows(pid)) > 1 else None)
    key("Return")  # "Обучение": in order from ticket 1
    shown = until("question 1-1", lambda: (lambda p: p if p and p[0][2] == "Вопрос 1-1" else None)(parts(frame)))
    names = [p[1] for p in shown]
    if names != [question] + answers:
        fail("question 1-1 reads %r, its file says %r" % (names, [question] + answers))
    if not all(p[0] == Atspi.Role.PUSH_BUTTON for p in shown[1:]):
        fail("the answers are not buttons: %r" % shown)
    if [p[1] for p in shown if p[3]] != [question]:
        fail("a new question puts the reader on the question: %r" % shown)

    key("Down")
    marked = until("focused answer after Down", lambda: (
        lambda p: [x for x in p if x[3]] if p and [x for x in p if x[3]] and
        [x for x in p if x[3]][0][0] == Atspi.Role.PUSH_BUTTON else None)(parts(frame)))
    if [m[1] for m in marked] != [answers[0]]:
        fail("after Down the focused part is %r, not the first answer %r" % (marked, answers[0]))

    key("Return")
    given = until("verdict of the first answer", lambda: (
        lambda p: p[1] if p and p[1][2] in ("Ответ 1, правильно", "Ответ 1, неправильно") else None)(
        parts(frame)))
    if not given[3]:
        fail("the answer given is not focused: %r" % (given,))
    print("atspi_client: %s / %s / %s" % (shown[0][1][:40], marked[0][1], given[2]))


main()
