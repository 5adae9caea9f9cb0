#!/usr/bin/env python3
"""Starts The Reelquist on a demo catalogue under the running X server, waits for
its main window, closes it the way a window manager does, and checks that the
process ends by itself with status 0."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

program, make_catalogue = sys.argv[1], sys.argv[2]
home = tempfile.mkdtemp(prefix="reelquist-smoke-")
subprocess.run([make_catalogue, "--demo", os.path.join(home, "Cinefile.mdb")], check=True)

env = dict(os.environ, REELQUIST_HOME=home)
proc = subprocess.Popen([program], env=env)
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


deadline = time.time() + 40
window = None
while time.time() < deadline and proc.poll() is None:
    window = find(root)
    if window:
        break
    time.sleep(0.25)
if not window:
    proc.kill()
    sys.exit("main window never appeared (exit status %s)" % proc.poll())
print("main window found: 0x%x" % window.id)
time.sleep(1.0)

event = protocol.event.ClientMessage(window=window, client_type=WM_PROTOCOLS,
                                     data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0]))
window.send_event(event)
d.flush()
try:
    status = proc.wait(timeout=20)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("the program did not end after its window was closed")
print("process ended with status %d" % status)
sys.exit(0 if status == 0 else 1)
