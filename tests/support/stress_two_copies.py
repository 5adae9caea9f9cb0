#!/usr/bin/env python3
"""Two copies of the program on one catalogue, in random rounds, for the reliability figures.

    stress_two_copies.py BUILD_DIR ROUNDS [SEED] [--wal]

Lays the demo catalogue in a temporary folder and starts two copies of the
program on it (the `othercopy` test helper, which drives the real main window).
Each round both copies show the same entry; one of them then edits and saves
it, deletes it and adds another, or runs Repair/Compact, and the other saves
its own edit of the entry after that, answering the conflict question at
random. After every round the catalogue is compared with what the users chose:
an entry missing or holding other values than chosen counts as lost.

With --wal a third program (an SQLite tool) puts the catalogue in WAL mode
before the copies start and keeps it open, then closes and opens it again at
random between rounds: the copies work on a file in WAL mode, Repair/Compact
refuses while another program holds it so, and after every round the file
must also pass its integrity check (read by the sqlite3 shell with the
catalogue's text comparison loaded).
"""
import os
import random
import sqlite3
import subprocess
import sys
import tempfile


class Copy:
    def __init__(self, helper, folder):
        self.p = subprocess.Popen([helper, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

    def ask(self, command):
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        parts = self.p.stdout.readline().rstrip("\n").split("|")
        return parts + [""] * (3 - len(parts))

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def stored(path):
    with sqlite3.connect(path) as c:
        return {m: (t, d) for m, t, d in c.execute("SELECT MediaNo, Title, Description FROM Main")}


class Tool:
    """Another SQLite program that keeps the catalogue open in WAL mode."""

    def __init__(self, path):
        self.path = path
        self.c = None

    def open(self):
        if self.c is None:
            self.c = sqlite3.connect(self.path, isolation_level=None, timeout=10)
            self.c.execute("PRAGMA journal_mode=WAL").fetchall()

    def close(self):
        if self.c is not None:
            self.c.close()
            self.c = None


def integrity(build, path):
    """The file's own check, by the sqlite3 shell with the catalogue's text comparison loaded."""
    run = subprocess.run(["sqlite3", "-cmd", ".timeout 10000", "-cmd", ".load " + os.path.join(build, "libreelquist-sqlite"),
                          path, "PRAGMA integrity_check"], capture_output=True, text=True)
    return (run.stdout + run.stderr).strip()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    wal = "--wal" in sys.argv
    build, rounds = args[0], int(args[1])
    rng = random.Random(int(args[2]) if len(args) > 2 else 1)
    folder = tempfile.mkdtemp(prefix="reelquist-stress-")
    path = os.path.join(folder, "Cinefile.mdb")
    subprocess.run([os.path.join(build, "reelquist-catalogue"), "--demo", path], check=True, stdout=subprocess.DEVNULL)
    tool = Tool(path)
    if wal:
        tool.open()
    a, b = Copy(os.path.join(build, "othercopy"), folder), Copy(os.path.join(build, "othercopy"), folder)
    model = stored(path)
    cases = {"edit": 0, "delete and add": 0, "compact": 0}
    refused = broken = 0
    lost = 0
    next_number = 900000
    for r in range(rounds):
        if wal and rng.random() < 0.3:
            tool.close() if tool.c is not None else tool.open()
        kind = rng.choice(list(cases))
        cases[kind] += 1
        first, second = (a, b) if rng.random() < 0.5 else (b, a)
        number = rng.choice(sorted(model))
        title, description = model[number]
        first.ask("goto " + number)
        second.ask("goto " + number)
        write_over = rng.random() < 0.5
        if kind == "edit":
            first.ask("set Title T%d" % r)
            first.ask("update")
            model[number] = ("T%d" % r, description)
        elif kind == "delete and add":
            first.ask("delete")
            del model[number]
            next_number += 1
            first.ask("add %06d New %d" % (next_number, r))
            model["%06d" % next_number] = ("New %d" % r, "")
        else:
            compacted = first.ask("compact")[0] == "Repair/Compact Successful"
            if compacted:
                second.ask("answer ok")  # the catalogue was reopened
            else:
                refused += 1
        second.ask("set Description D%d" % r)
        second.ask("answer yes" if write_over else "answer no")
        status, boxes, _ = second.ask("update")
        if kind == "edit" and write_over:
            model[number] = (title, "D%d" % r)
        elif kind == "delete and add" and write_over:
            model[number] = (title, "D%d" % r)
        elif kind == "compact":
            model[number] = (title, "D%d" % r)
        now = stored(path)
        bad = [m for m in set(model) | set(now) if model.get(m) != now.get(m)]
        if wal:
            check = integrity(build, path)
            if check != "ok":
                broken += 1
                print("round %d (%s): integrity check: %s" % (r, kind, check), file=sys.stderr)
        if bad:
            lost += len(bad)
            print("round %d (%s): %s | %s" % (r, kind, status, boxes), file=sys.stderr)
            for m in bad:
                print("   %s chosen %r stored %r" % (m, model.get(m), now.get(m)), file=sys.stderr)
            model = now
    a.close()
    b.close()
    tool.close()
    print("rounds %d (%s), entries %d, entries lost or changed against the users' choice: %d"
          % (rounds, ", ".join("%s %d" % kv for kv in cases.items()), len(model), lost))
    if wal:
        print("WAL mode: compactions refused %d, rounds that left the file failing its check %d" % (refused, broken))
    sys.exit(1 if lost or broken else 0)


if __name__ == "__main__":
    main()
