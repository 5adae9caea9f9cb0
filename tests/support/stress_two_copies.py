#!/usr/bin/env python3
"""Two copies of the program on one catalogue, in random rounds, for the reliability figures.

    stress_two_copies.py BUILD_DIR ROUNDS [SEED] [--wal] [--same-number]

Lays the demo catalogue in a temporary folder and starts two copies of the
program on it (the `othercopy` test helper, which drives the real main window).
Each round both copies show the same entry; one of them then edits and saves
it, deletes it and adds another (under another media number, or under the
same one when the catalogue gives its films a lasting identity), or runs
Repair/Compact, and the other saves its own edit of the entry after that:
of another field (merged, never asked), of the same field (asked, naming both
texts, and answered at random: write mine, keep stored, or the default as
Enter gives it, after which the typed text must still be shown), or of an
entry deleted meanwhile (asked, answered at random). In other rounds both
copies begin adding at once and insert under the number each was proposed:
the second must be warned of the duplicate with nothing stored, and then
either stops adding or types a free number. After every round the catalogue
is compared with what the users chose: an entry missing or holding other
values than chosen counts as lost, and so does a question asked where none
should be, one missing, or typing gone from the screen.

Deleting a film and adding another under the same media number is run when
the catalogue gives its films a lasting identity (a FilmId column), or when
--same-number asks for it anyway.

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
    with sqlite3.connect(path) as c:
        identity = any(r[1] == "FilmId" for r in c.execute("PRAGMA table_info(Main)"))
    a, b = Copy(os.path.join(build, "othercopy"), folder), Copy(os.path.join(build, "othercopy"), folder)
    model = stored(path)
    kinds = ["different fields", "same field", "delete and add", "compact", "insert race"]
    if identity or "--same-number" in sys.argv:
        kinds.append("delete and add same number")
    cases = {k: 0 for k in kinds}
    answers = {"write mine": 0, "keep stored": 0, "Enter": 0}
    refused = broken = 0
    lost = 0
    next_number = 900000
    for r in range(rounds):
        if wal and rng.random() < 0.3:
            tool.close() if tool.c is not None else tool.open()
        kind = rng.choice(kinds)
        cases[kind] += 1
        first, second = (a, b) if rng.random() < 0.5 else (b, a)
        problems = []
        if kind == "insert race":
            proposed = [int(first.ask("addmode")[2].split(";")[0] or 0), int(second.ask("addmode")[2].split(";")[0] or 0)]
            first.ask("insert A%d" % r)
            model["%06d" % proposed[0]] = ("A%d" % r, "")
            _, boxes, _ = second.ask("insert B%d" % r)
            if proposed[1] == proposed[0]:
                with sqlite3.connect(path) as c:
                    twice = [m for (m,) in c.execute("SELECT MediaNo FROM Main")].count("%06d" % proposed[0])
                if "Duplicate MediaNo Number!" not in boxes or twice != 1:
                    problems.append("insert of a number another copy took: %r, stored %d times" % (boxes, twice))
                if rng.random() < 0.5:
                    next_number = max(next_number, *proposed) + 1
                    second.ask("number %06d" % next_number)
                    second.ask("insert B%d" % r)
                    model["%06d" % next_number] = ("B%d" % r, "")
            else:
                model["%06d" % proposed[1]] = ("B%d" % r, "")
            first.ask("leave")
            second.ask("leave")
            next_number = max(next_number, *proposed) + 1
            status = ""
        else:
            number = rng.choice(sorted(model))
            title, description = model[number]
            first.ask("goto " + number)
            second.ask("goto " + number)
            answer = None
            if kind == "different fields":
                first.ask("set Title T%d" % r)
                first.ask("update")
                second.ask("set Description D%d" % r)
                model[number] = ("T%d" % r, "D%d" % r)
            elif kind == "same field":
                first.ask("set Title T%d" % r)
                first.ask("update")
                second.ask("set Title S%d" % r)
                answer = rng.choice(["write mine", "keep stored", "Enter"])
                answers[answer] += 1
                if answer != "Enter":
                    second.ask("answer yes" if answer == "write mine" else "answer no")
                model[number] = ("S%d" % r if answer == "write mine" else "T%d" % r, description)
            elif kind in ("delete and add", "delete and add same number"):
                first.ask("delete")
                del model[number]
                if kind == "delete and add":
                    next_number += 1
                    added = "%06d" % next_number
                else:
                    added = number
                first.ask("add %s New %d" % (added, r))
                model[added] = ("New %d" % r, "")
                second.ask("set Description D%d" % r)
                # Stored anew only where that keeps one film a number.
                answer = "yes" if kind == "delete and add" and rng.random() < 0.5 else rng.choice(["no", "cancel"])
                second.ask("answer " + answer)
                if answer == "yes":
                    model[number] = (title, "D%d" % r)
            else:
                compacted = first.ask("compact")[0] == "Repair/Compact Successful"
                if compacted:
                    second.ask("answer ok")  # the catalogue was reopened
                else:
                    refused += 1
                second.ask("set Description D%d" % r)
                model[number] = (title, "D%d" % r)
            status, boxes, fields = second.ask("update")
            shown_title = fields.split(";")[3] if fields.count(";") >= 3 else ""
            if kind == "different fields" and boxes:
                problems.append("asked about fields nobody else changed: " + boxes)
            if kind == "same field":
                if "T%d" % r not in boxes or "S%d" % r not in boxes:
                    problems.append("the question does not name both texts: " + boxes)
                if shown_title != "S%d" % r:
                    problems.append("the typed title is no longer shown (%s)" % shown_title)
            if kind.startswith("delete and add") and "deleted this entry" not in boxes:
                problems.append("not told the entry was deleted: " + boxes)
        now = stored(path)
        bad = [m for m in set(model) | set(now) if model.get(m) != now.get(m)]
        if wal:
            check = integrity(build, path)
            if check != "ok":
                broken += 1
                print("round %d (%s): integrity check: %s" % (r, kind, check), file=sys.stderr)
        if bad or problems:
            lost += len(bad) + len(problems)
            print("round %d (%s): %s | %s" % (r, kind, status, "; ".join(problems)), file=sys.stderr)
            for m in bad:
                print("   %s chosen %r stored %r" % (m, model.get(m), now.get(m)), file=sys.stderr)
            model = now
    a.close()
    b.close()
    tool.close()
    print("rounds %d (%s), entries %d, entries lost or changed against the users' choice: %d"
          % (rounds, ", ".join("%s %d" % kv for kv in cases.items()), len(model), lost))
    print("same-field answers: %s" % ", ".join("%s %d" % kv for kv in answers.items()))
    if "delete and add same number" not in cases:
        print("delete and add under the same number: not run, the catalogue gives its films no lasting identity")
    if wal:
        print("WAL mode: compactions refused %d, rounds that left the file failing its check %d" % (refused, broken))
    sys.exit(1 if lost or broken else 0)


if __name__ == "__main__":
    main()
