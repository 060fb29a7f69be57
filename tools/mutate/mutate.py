#!/usr/bin/env python3
"""Mutation check of player-visible behaviour: applies each mutant of mutants.py (an exact text
replacement in one source file) to a scratch copy of the tree, rebuilds only the test programs that
the mutant's tests live in, runs those tests and reports whether they failed (killed) or passed
(survived). The copy is restored after every mutant; the working tree is never touched.

Not part of ./test.sh: a full run takes a long while. Usage:

    tools/mutate/mutate.py                 # every mutant
    tools/mutate/mutate.py --list          # the mutants, without running anything
    tools/mutate/mutate.py --only level    # mutants whose id contains "level" (may be repeated)
    tools/mutate/mutate.py --scratch DIR   # where the copy and its build live (default build/mutate)

The report goes to stdout and to <scratch>/report.txt. Exit code 0 when every mutant applied and
was killed, 1 when one survived, 2 on a broken set-up (the tests fail without any mutant).
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mutants import MUTANTS  # noqa: E402


def run(cmd, cwd=None, env=None, timeout=None):
    """Runs a command; returns (exit code, combined output). A timeout counts as exit code 124."""
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout if isinstance(e.stdout, str) else (e.stdout or b"").decode(errors="replace")
        return 124, out + "\n[timed out]"


def buildenv():
    env = dict(os.environ)
    env.setdefault("CMAKE_CXX_COMPILER_LAUNCHER", "ccache")
    env.setdefault("CMAKE_C_COMPILER_LAUNCHER", "ccache")
    env.setdefault("CCACHE_BASEDIR", "/work")
    env.setdefault("CCACHE_NOHASHDIR", "1")
    return env


def repofiles(repo):
    code, out = run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=repo)
    if code != 0:
        sys.exit("mutate: not a git work tree: " + repo)
    return [f for f in out.split("\0") if f]


def synctree(repo, tree):
    """Copies the work tree (tracked and new files, as they are now) into `tree`, writing only files
    whose bytes differ so that an unchanged copy needs no rebuild."""
    copied = 0
    for rel in repofiles(repo):
        src, dst = os.path.join(repo, rel), os.path.join(tree, rel)
        if not os.path.isfile(src):
            continue
        with open(src, "rb") as f:
            data = f.read()
        if os.path.isfile(dst):
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)
        copied += 1
    return copied


def testprograms(build, regex):
    """The build targets whose executables hold the tests that `regex` selects: the test's own program,
    or for a test run by a script of the source tree, the programs of the build it is handed."""
    code, out = run(["ctest", "--test-dir", build, "-N", "-R", regex, "--show-only=json-v1"])
    if code != 0:
        return None, []
    data = json.loads(out)
    targets, names = set(), []
    for t in data.get("tests", []):
        names.append(t["name"])
        for arg in t.get("command") or []:
            path = os.path.realpath(arg) if os.path.isabs(arg) else ""
            if path.startswith(os.path.realpath(build) + os.sep) and os.path.isfile(path) and os.access(path, os.X_OK):
                targets.add(os.path.basename(path))
    return sorted(targets), names


def failing(output):
    # "  12 - Suite.Name (Failed)", the name possibly followed by "  # GetParam() = …".
    return re.findall(r"^\s*\d+ - (\S+).*\((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Child aborted)"
                      r"[^()]*\)\s*$", output, re.M)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", action="append", default=[], help="run mutants whose id contains this")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--scratch", default=None, help="scratch folder (default <repo>/build/mutate)")
    ap.add_argument("--jobs", type=int, default=2, help="parallel builds and tests (default 2)")
    ap.add_argument("--timeout", type=int, default=300, help="seconds allowed for one test (default 300)")
    ap.add_argument("--skip-baseline", action="store_true", help="do not first run the tests unmutated")
    args = ap.parse_args()

    chosen = [m for m in MUTANTS if not args.only or any(o in m["id"] for o in args.only)]
    if args.list:
        for m in chosen:
            print(f"{m['id']:34} {m['file']:32} {m['tests']}\n{'':34} {m['sees']}")
        print(f"{len(chosen)} mutants")
        return 0
    ids = [m["id"] for m in MUTANTS]
    if len(ids) != len(set(ids)):
        sys.exit("mutate: mutant ids are not unique")

    repo = run(["git", "rev-parse", "--show-toplevel"], cwd=HERE)[1].strip()
    scratch = os.path.abspath(args.scratch or os.path.join(repo, "build", "mutate"))
    tree, build = os.path.join(scratch, "tree"), os.path.join(scratch, "tree", "build")
    os.makedirs(tree, exist_ok=True)
    env = buildenv()
    log = open(os.path.join(scratch, "log.txt"), "w")

    def say(text):
        print(text, flush=True)

    def note(text):
        log.write(text + "\n")
        log.flush()

    say(f"mutate: {synctree(repo, tree)} files copied to {tree}")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        code, out = run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                         "-DDORVEL_TESTS=ON"], env=env)
        note(out)
        if code != 0:
            say(out)
            return 2

    def build_targets(targets):
        code, out = run(["nice", "cmake", "--build", build, "-j", str(args.jobs), "--target", *targets], env=env)
        note(out)
        return code == 0, out

    def runtests(regex):
        code, out = run(["nice", "ctest", "--test-dir", build, "-R", regex, "-j", str(args.jobs), "--timeout",
                         str(args.timeout), "--output-on-failure"], env=env)
        note(out)
        return code, out

    # Which programs hold each mutant's tests. Tests are known to ctest only once their programs have
    # been built, so a fresh copy is first built whole.
    def mapping():
        for m in chosen:
            m["_targets"], m["_names"] = testprograms(build, m["tests"])
        return all(m["_names"] for m in chosen)

    if not mapping():
        say("mutate: building the copy (first run)")
        ok, out = build_targets(["all"])
        if not ok:
            say("mutate: the clean copy does not build:\n" + out[-3000:])
            return 2
        if not mapping():
            missing = [m["id"] for m in chosen if not m["_names"]]
            say("mutate: no test matches the tests of " + ", ".join(missing))
            return 2
    alltargets = sorted({t for m in chosen for t in m["_targets"]})
    ok, out = build_targets(alltargets)
    if not ok:
        say("mutate: the clean copy does not build:\n" + out[-3000:])
        return 2

    if not args.skip_baseline:
        union = "|".join(f"({m['tests']})" for m in chosen)
        say("mutate: running the tests without mutants")
        code, out = runtests(union)
        if code != 0:
            say("mutate: the tests fail without any mutant: " + ", ".join(failing(out)))
            return 2

    results = []
    for n, m in enumerate(chosen, 1):
        path = os.path.join(tree, m["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        count = original.count(m["old"])
        start = time.time()
        if count != 1:
            verdict, detail = "STALE", f"the text to replace occurs {count} times"
        else:
            try:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original.replace(m["old"], m["new"]))
                ok, out = build_targets(m["_targets"])
                if not ok:
                    verdict, detail = "NO-BUILD", "the mutant does not compile"
                else:
                    code, out = runtests(m["tests"])
                    fails = failing(out)
                    if code != 0:
                        verdict = "killed"
                        detail = ", ".join(fails[:3]) + (f" (+{len(fails) - 3})" if len(fails) > 3 else "")
                    else:
                        verdict, detail = "SURVIVED", f"{len(m['_names'])} tests pass"
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
        results.append((m, verdict, detail))
        say(f"[{n}/{len(chosen)}] {verdict:8} {m['id']:34} {time.time() - start:5.0f} s  {detail}")

    # The copy is left as clean as it came: its programs are rebuilt from the restored sources.
    build_targets(alltargets)

    lines = ["", "mutant                             verdict   what a player would see"]
    for m, verdict, detail in results:
        lines.append(f"{m['id']:34} {verdict:9} {m['sees']}")
    killed = sum(1 for _, v, _ in results if v == "killed")
    survived = [m["id"] for m, v, _ in results if v == "SURVIVED"]
    broken = [m["id"] for m, v, _ in results if v in ("STALE", "NO-BUILD")]
    lines.append("")
    lines.append(f"{len(results)} mutants: {killed} killed, {len(survived)} survived, {len(broken)} not applied")
    if survived:
        lines.append("survived: " + ", ".join(survived))
    if broken:
        lines.append("not applied: " + ", ".join(broken))
    report = "\n".join(lines)
    say(report)
    with open(os.path.join(scratch, "report.txt"), "w") as f:
        f.write(report + "\n")
    return 0 if not survived and not broken else 1


if __name__ == "__main__":
    sys.exit(main())
