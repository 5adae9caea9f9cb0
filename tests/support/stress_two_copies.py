#!/usr/bin/env python3
"""Two copies of the program on one catalogue, in random rounds, for the reliability figures.

    stress_two_copies.py BUILD_DIR ROUNDS [SEED]

Lays the demo catalogue in a temporary folder and starts two copies of the
program on it (the `othercopy` test helper, which drives the real main window).
Each round both copies show the same entry; one of them then edits and saves
it, deletes it and adds another, or runs Repair/Compact, and the other saves
its own edit of the entry after that, answering the conflict question at
random. After every round the catalogue is compared with what the users chose:
an entry missing or holding other values than chosen counts as lost.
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


def main():
    build, rounds = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    folder = tempfile.mkdtemp(prefix="reelquist-stress-")
    path = os.path.join(folder, "Cinefile.mdb")
    subprocess.run([os.path.join(build, "reelquist-catalogue"), "--demo", path], check=True, stdout=subprocess.DEVNULL)
    a, b = Copy(os.path.join(build, "othercopy"), folder), Copy(os.path.join(build, "othercopy"), folder)
    model = stored(path)
    cases = {"edit": 0, "delete and add": 0, "compact": 0}
    lost = 0
    next_number = 900000
    for r in range(rounds):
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
            first.ask("compact")
            second.ask("answer ok")  # the catalogue was reopened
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
        if bad:
            lost += len(bad)
            print("round %d (%s): %s | %s" % (r, kind, status, boxes), file=sys.stderr)
            for m in bad:
                print("   %s chosen %r stored %r" % (m, model.get(m), now.get(m)), file=sys.stderr)
            model = now
    a.close()
    b.close()
    print("rounds %d (%s), entries %d, entries lost or changed against the users' choice: %d"
          % (rounds, ", ".join("%s %d" % kv for kv in cases.items()), len(model), lost))


if __name__ == "__main__":
    main()
