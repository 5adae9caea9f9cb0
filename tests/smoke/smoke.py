#!/usr/bin/env python3
"""Starts The Reelquist on a demo catalogue under the running X server, waits for
its main window, closes it the way a window manager does, and checks that the
process ends by itself with status 0. It does so twice, with no display system
named (QT_QPA_PLATFORM unset): as in an X11 session, and as in a Wayland session
whose compositor cannot be reached, where the program must fall back to X11."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

program, make_catalogue = sys.argv[1], sys.argv[2]
home = tempfile.mkdtemp(prefix="reelquist-smoke-")
subprocess.run([make_catalogue, "--demo", os.path.join(home, "Cinefile.mdb")], check=True)

base = {k: v for k, v in os.environ.items()
        if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")}
base["REELQUIST_HOME"] = home
d = display.Display()
root = d.screen().root
WM_DELETE = d.intern_atom("WM_DELETE_WINDOW")
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")


def find(win):
    try:
        name = win.get_wm_name()
        attrs = win.get_attributes()
    except Exception:
        return None
    if name == "The Reelquist" and attrs.map_state == X.IsViewable:
        return win
    try:
        children = win.query_tree().children
    except Exception:
        return None
    for child in children:
        hit = find(child)
        if hit:
            return hit
    return None


def start_and_close(session, env):
    proc = subprocess.Popen([program], env=env)
    deadline = time.time() + 40
    window = None
    while time.time() < deadline and proc.poll() is None:
        window = find(root)
        if window:
            break
        time.sleep(0.25)
    if not window:
        proc.kill()
        sys.exit("%s: main window never appeared (exit status %s)" % (session, proc.poll()))
    print("%s: main window found: 0x%x" % (session, window.id))
    time.sleep(1.0)

    event = protocol.event.ClientMessage(window=window, client_type=WM_PROTOCOLS,
                                         data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    d.flush()
    try:
        status = proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.exit("%s: the program did not end after its window was closed" % session)
    print("%s: process ended with status %d" % (session, status))
    return status


statuses = [
    start_and_close("X11 session", base),
    start_and_close("Wayland session without a compositor",
                    dict(base, WAYLAND_DISPLAY="reelquist-no-such-display", XDG_SESSION_TYPE="wayland")),
]
sys.exit(0 if statuses == [0, 0] else 1)
