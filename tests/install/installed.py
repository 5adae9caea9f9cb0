#!/usr/bin/env python3
"""Installs The Reelquist into a temporary prefix and starts the installed program
under the running X server with a fresh home, as a new user would:

1. the first start lays the starter catalogue and the two report templates in
   ~/.local/share/TheReelquist/ and says so once, in a box over the main window;
2. a later start, with two films imported into that catalogue by the installed
   tool, says nothing and shows the first film in title order.

Usage: installed.py CMAKE BUILD_DIR"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, XK, display, protocol
from Xlib.ext import xtest

cmake, build = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="reelquist-installed-")
prefix = os.path.join(work, "prefix")
home = os.path.join(work, "home")
os.makedirs(home)


def fail(message):
    sys.exit("FAIL: " + message)


subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
program = os.path.join(prefix, "bin", "reelquist")
tool = os.path.join(prefix, "bin", "reelquist-catalogue")
expected = [
    program, tool,
    "libexec/reelquist/reelquist-mdbread",
    "share/reelquist/help/index.html", "share/reelquist/Cinefile1.Rpt", "share/reelquist/Cinefile2.Rpt",
    "share/reelquist/ZiriRar.Mid",
    "share/applications/org.example.reelquist.desktop",
    "share/metainfo/org.example.reelquist.metainfo.xml",
    "share/icons/hicolor/scalable/apps/org.example.reelquist.svg",
    "share/icons/hicolor/48x48/apps/org.example.reelquist.png",
]
for path in expected:
    if not os.path.isfile(os.path.join(prefix, path)):
        fail("not installed: " + path)
if not glob.glob(os.path.join(prefix, "lib*", "**", "libreelquist-sqlite.so"), recursive=True):
    fail("the SQLite extension is not installed")
# Nothing of the build may be needed: the build directory is not on any path here.
for answer in ("--version", "--help"):
    out = subprocess.run([program, answer], capture_output=True, text=True, timeout=20,
                         env={"PATH": "/usr/bin:/bin"})
    if out.returncode != 0 or "reelquist" not in out.stdout.lower():
        fail("%s did not answer: %r" % (answer, out))

# A fresh user: nothing of the caller's desktop, no catalogue named.
env = {k: v for k, v in os.environ.items()
       if not k.startswith("XDG_") and k not in ("REELQUIST_HOME", "HOME")}
env["HOME"] = home
data = os.path.join(home, ".local", "share", "TheReelquist")

d = display.Display()
root = d.screen().root
WM_DELETE = d.intern_atom("WM_DELETE_WINDOW")
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")


def windows(win=root):
    """Every viewable window named as the program, with its area."""
    found = []
    try:
        children = win.query_tree().children
    except Exception:
        return found
    for child in children:
        try:
            if child.get_wm_name() == "The Reelquist" and child.get_attributes().map_state == X.IsViewable:
                g = child.get_geometry()
                found.append((g.width * g.height, child))
                continue
        except Exception:
            continue
        found.extend(windows(child))
    return found


def wait_for(count, proc, seconds=40):
    deadline = time.time() + seconds
    while time.time() < deadline and proc.poll() is None:
        shown = windows()
        if len(shown) >= count:
            return [w for _, w in sorted(shown, key=lambda s: -s[0])]
        time.sleep(0.25)
    proc.kill()
    fail("%d window(s) never appeared (exit status %s)" % (count, proc.poll()))


def close(window):
    window.send_event(protocol.event.ClientMessage(window=window, client_type=WM_PROTOCOLS,
                                                   data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0])))
    d.flush()


def end(proc, main):
    # A close that comes while a box is just going away is refused, as by a
    # user clicking too early; ask again until the program ends.
    deadline = time.time() + 20
    while proc.poll() is None and time.time() < deadline:
        close(main)
        try:
            proc.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass
    if proc.poll() is None:
        left = [(w.get_wm_name(), w.get_geometry().width, w.get_geometry().height) for _, w in windows()]
        proc.kill()
        fail("the program did not end after its window was closed; still shown: %r" % left)
    if proc.returncode != 0:
        fail("the program ended with status %d" % proc.returncode)


def keys(window, *combo):
    """Presses the keys together on the window, as the user would."""
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    codes = [d.keysym_to_keycode(XK.string_to_keysym(k)) for k in combo]
    for c in codes:
        xtest.fake_input(d, X.KeyPress, c)
    for c in reversed(codes):
        xtest.fake_input(d, X.KeyRelease, c)
    d.sync()


def clipboard():
    """The text the program put on the clipboard."""
    me = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    target, prop = d.intern_atom("UTF8_STRING"), d.intern_atom("REELQUIST_TEST")
    me.convert_selection(d.intern_atom("CLIPBOARD"), target, prop, X.CurrentTime)
    d.flush()
    deadline = time.time() + 10
    while time.time() < deadline:
        if d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionNotify:
                if e.property == X.NONE:
                    return None
                value = me.get_full_property(prop, X.AnyPropertyType).value
                return value.decode() if isinstance(value, bytes) else value
        else:
            time.sleep(0.05)
    return None


# 1. The first start.
proc = subprocess.Popen([program], env=env, cwd=home)
main, box = wait_for(2, proc)
print("first start: main window 0x%x, message box 0x%x" % (main.id, box.id))
for name in ("Cinefile.mdb", "Cinefile1.Rpt", "Cinefile2.Rpt"):
    if not os.path.isfile(os.path.join(data, name)):
        fail("the first start laid no %s in %s" % (name, data))
if os.path.exists(os.path.join(prefix, "bin", "Cinefile.mdb")):
    fail("a catalogue was laid beside the installed program")
close(box)
deadline = time.time() + 20
while len(windows()) > 1 and time.time() < deadline:
    time.sleep(0.25)
if len(windows()) > 1:
    proc.kill()
    fail("the message box did not close")
end(proc, main)

# 2. A later start over two films: the first in title order is shown.
films = os.path.join(work, "films.csv")
with open(films, "w", encoding="utf-8") as f:
    f.write("MediaNo,Title,Category\r\n000001,Zulu,War\r\n000002,Alien,Horror\r\n")
subprocess.run([tool, "--import-csv", os.path.join(data, "Cinefile.mdb"), films], check=True,
               env=env, stdout=subprocess.DEVNULL)
proc = subprocess.Popen([program], env=env, cwd=home)
main = wait_for(1, proc)[0]
time.sleep(1.5)
if len(windows()) != 1:
    proc.kill()
    fail("a later start said something again")
# The media number box has the focus at start; copy what it shows (Ctrl+A
# is a menu's shortcut here, so select with the keyboard's own keys).
keys(main, "Home")
keys(main, "Shift_L", "End")
keys(main, "Control_L", "c")
shown = None
for _ in range(20):  # the program takes the clipboard in its own time
    shown = clipboard()
    if shown:
        break
    time.sleep(0.25)
end(proc, main)
# The box being edited shows the number without its leading zeros.
if not shown or shown.lstrip("0") != "2":
    fail("the first entry (Alien, media number 000002) is not shown: %r" % shown)
print("later start shows the first entry, media number %s" % shown)
shutil.rmtree(work, ignore_errors=True)
