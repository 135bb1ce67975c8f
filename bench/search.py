"""The companion search's benchmark: the wizard's search under Wine beside a bare listing walk.

Usage: search.py WINDOWS_BUILD_DIR [--runs N]. Makes, once, a folder tree of about 20,000
folders and 100,000 files (and one a tenth of its size) under WINDOWS_BUILD_DIR/bench-search,
and a Wine prefix there whose d: is the big tree and e: the small one. Under Xvfb it times, in
interleaved rounds after a warm-up (so with a warm cache), a bare walk of d: with
FindFirstFileA/FindNextFileA, the search of the real wizard (both walks, Label5 painted for
every folder entered) and the same two walks without painting; it prints the medians, the
search as a multiple of one bare walk, the painting's share, and the peak memory of a search
of either tree.
"""
import argparse
import hashlib
import inspect
import os
import random
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GOAL = 2.2

SYLLABLES = [a + b for a in "bcdfghjklmnprstwz" for b in "aeiouy"]
EXTENSIONS = [".txt", ".dll", ".exe", ".html", ".gif", ".ini", ".dat", ".hlp", ".bmp", ""]


def word(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randrange(1, 5)))


def folder_name(rng):
    # Program Files-like long names with spaces, and short ones in capitals; never a dot,
    # so the search enters every folder the bare walk enters.
    kind = rng.randrange(4)
    if kind == 0:
        return " ".join(word(rng).capitalize() for _ in range(rng.randrange(2, 4)))
    if kind == 1:
        return word(rng).upper()[:8]
    return word(rng)


def make_tree(top, folders, files, seed):
    """A random tree of the given size, at most eight levels deep; the root begins with a
    file, which the search passes over unseen."""
    rng = random.Random(seed)
    os.makedirs(top)
    open(os.path.join(top, "!pierwszy.txt"), "w").close()
    made = [(top, 0)]
    names = {top: set()}
    while len(made) <= folders:
        parent, depth = made[rng.randrange(len(made))] if rng.random() < 0.7 else made[-1]
        if depth >= 8:
            continue
        name = folder_name(rng)
        if name.lower() in names[parent]:
            continue
        names[parent].add(name.lower())
        path = os.path.join(parent, name)
        os.mkdir(path)
        names[path] = set()
        made.append((path, depth + 1))
    for _ in range(files):
        parent = made[rng.randrange(len(made))][0]
        name = word(rng) + rng.choice(EXTENSIONS)
        if name.lower() in names[parent]:
            continue
        names[parent].add(name.lower())
        open(os.path.join(parent, name), "w").close()


def trees(work):
    # The trees are made again only when the code that makes them changes.
    code = "".join(inspect.getsource(f) for f in (word, folder_name, make_tree, trees))
    digest = hashlib.sha256((code + repr(SYLLABLES) + repr(EXTENSIONS)).encode()).hexdigest()
    stamp = os.path.join(work, "trees.sha256")
    if os.path.exists(stamp) and open(stamp).read() == digest:
        return
    print("making the trees (about a minute)...", flush=True)
    for name in ("big", "small"):
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    make_tree(os.path.join(work, "big"), 20000, 100000, 1)
    make_tree(os.path.join(work, "small"), 2000, 10000, 2)
    with open(stamp, "w") as f:
        f.write(digest)


def count(top):
    folders = files = 0
    for _, dirs, names in os.walk(top):
        folders += len(dirs)
        files += len(names)
    return folders, files


def wine(work, script, display=False):
    """Runs a bash script with the bench prefix's Wine settings, under Xvfb when display is
    asked for; returns what it printed."""
    path = os.path.join(work, "run.sh")
    with open(path, "w") as f:
        f.write(f'source "{ROOT}/scripts/wine-env" "{work}/wine"\n{script}')
    xvfb = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] if display else []
    run = subprocess.run(xvfb + ["bash", path], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"failed under Wine:\n{run.stdout}{run.stderr[-3000:]}")
    return run.stdout


def prefix(work):
    if os.path.isdir(os.path.join(work, "wine", "prefix")):
        return
    print("making the Wine prefix...", flush=True)
    wine(work, f"""wine_fresh_prefix
ln -sfn "{work}/big" "$WINEPREFIX/dosdevices/d:"
ln -sfn "{work}/small" "$WINEPREFIX/dosdevices/e:"
""")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    exe = os.path.join(build, "bin", "search_bench.exe")
    work = os.path.join(build, "bench-search")
    os.makedirs(work, exist_ok=True)
    trees(work)
    prefix(work)

    out = wine(work, f"""set -e
"$WINESERVER" -p
"$WINE64" wineboot >/dev/null 2>&1 </dev/null
"$WINE64" "{exe}" times 'd:\\' {opts.runs} 2>/dev/null
"$WINE64" "{exe}" memory 'e:\\' 2>/dev/null
"$WINE64" "{exe}" memory 'd:\\' 2>/dev/null
"$WINESERVER" -k
""", display=True)
    rounds = [line.split() for line in out.splitlines() if line.startswith("bare ")]
    memory = [line.split() for line in out.splitlines() if line.startswith("working-set ")]
    if len(rounds) != opts.runs or len(memory) != 2:
        sys.exit("search_bench failed:\n" + out)
    folders, files = count(os.path.join(work, "big"))
    print(f"\nd: holds {folders} folders and {files} files; {opts.runs} rounds, each a bare walk,"
          " the search and the search unpainted")
    for r in rounds:
        bare, search, unpainted = float(r[1]), float(r[3]), float(r[5])
        print(f"  {bare:7.3f} s  {search:7.3f} s = {search / bare:.2f} bare  {unpainted:7.3f} s ="
              f" {unpainted / bare:.2f} bare")
    # The machine's load drifts: each round's search is set against the bare walk beside it.
    median = lambda i: statistics.median(float(r[i]) for r in rounds)
    ratio = statistics.median(float(r[3]) / float(r[1]) for r in rounds)
    share = statistics.median((float(r[3]) - float(r[5])) / float(r[3]) for r in rounds)
    print(f"medians: bare walk {median(1):.3f} s, search {median(3):.3f} s, unpainted"
          f" {median(5):.3f} s ({int(rounds[0][9])} folders entered)")
    print(f"  search = {ratio:.2f} bare walks (goal at most {GOAL}); painting's share {100 * share:.0f} %")
    small_folders, _ = count(os.path.join(work, "small"))
    print("peak memory of a search (working set, private bytes), before and after it:")
    for name, n, m in (("e:", small_folders, memory[0]), ("d:", folders, memory[1])):
        ws0, ws1, pb0, pb1 = (int(x) / 2**20 for x in (m[1], m[2], m[4], m[5]))
        print(f"  {name} {n:6} folders  {ws0:6.1f} -> {ws1:6.1f} MiB,  {pb0:6.1f} -> {pb1:6.1f} MiB")


if __name__ == "__main__":
    main()
