"""The extraction benchmark: archive_extract beside bsdtar, 7z and Python's zipfile.

Usage: run.py BUILD_DIR [--runs N] [--instructions]. Makes the corpus under BUILD_DIR/corpus
when it is missing or its generator changed, times full extraction of the deflated and the
stored archive with hyperfine (warm-up, a fresh output folder before each run), prints
each median and its ratio to archive_extract, each tool's peak memory, and with
--instructions the instructions per output byte of archive_extract and bsdtar (callgrind,
on the small archive).
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def tools(extract):
    return {
        "archive_extract": f"{extract} ARCHIVE 'out\\' > /dev/null",
        "bsdtar": "bsdtar -xf ARCHIVE -C out",
        "7z": "7z x -y -bd -oout ARCHIVE > /dev/null",
        "python zipfile": "python3 -m zipfile -e ARCHIVE out",
    }


def made_once(folder, makers, what, make):
    """Makes folder afresh with make() unless the same makers (files) made it last."""
    h = hashlib.sha256()
    for path in makers:
        with open(path, "rb") as f:
            h.update(f.read())
    digest = h.hexdigest()
    stamp = os.path.join(folder, "generator.sha256")
    if os.path.exists(stamp) and open(stamp).read() == digest:
        return
    print(f"making {what}...", flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    make()
    os.makedirs(folder, exist_ok=True)
    with open(stamp, "w") as f:
        f.write(digest)


def corpus(build):
    folder = os.path.join(build, "corpus")
    made_once(folder, [os.path.join(HERE, "corpus.py")], "the corpus (about 20 s)",
              lambda: subprocess.run([sys.executable, os.path.join(HERE, "corpus.py"), folder],
                                     check=True))
    with open(os.path.join(folder, "corpus.txt")) as f:
        print(f.read(), end="")
    return folder


def plain_bytes(archive):
    with zipfile.ZipFile(archive) as z:
        return sum(i.file_size for i in z.infolist())


def fresh(folder):
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)
    os.mkdir(os.path.join(folder, "out"))


def time_all(folder, archive, commands, runs):
    report = os.path.join(folder, "hyperfine.json")
    args = ["hyperfine", "--style", "basic", "--warmup", "1", "--runs", str(runs),
            "--prepare", "rm -rf out && mkdir out", "--export-json", report]
    for name, command in commands.items():
        args += ["-n", name, command.replace("ARCHIVE", archive)]
    subprocess.run(args, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        return {r["command"]: (r["median"], r["user"], r["system"]) for r in json.load(f)["results"]}


def peak_memory(folder, archive, command):
    """Peak resident memory in KiB. Measured by GNU time, a small process of its own: a child
    forked from this Python would report Python's size as its high-water mark."""
    fresh(folder)
    run = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command.replace("ARCHIVE", archive)],
                         cwd=folder, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"failed: {command}: {run.stderr[-2000:]}")
    return int(run.stderr.strip().splitlines()[-1])


def same_trees(a, b):
    for root, _, files in os.walk(a):
        for name in files:
            x = os.path.join(root, name)
            y = os.path.join(b, os.path.relpath(x, a))
            with open(x, "rb") as f, open(y, "rb") as g:
                if f.read() != g.read():
                    return False
    return True


def instructions(folder, argv):
    fresh(folder)
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         cwd=folder, capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if run.returncode != 0 or not found:
        sys.exit(f"callgrind failed for {argv[0]}: {run.stderr[-2000:]}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--instructions", action="store_true")
    opts = parser.parse_args()
    extract = os.path.join(os.path.abspath(opts.build), "bin", "archive_extract")
    folder = corpus(os.path.abspath(opts.build))
    commands = tools(extract)

    # archive_extract must give what bsdtar gives before its time means anything.
    fresh(folder)
    subprocess.run(commands["archive_extract"].replace("ARCHIVE", "deflate.zip"), shell=True,
                   cwd=folder, check=True)
    shutil.rmtree(os.path.join(folder, "check"), ignore_errors=True)
    os.rename(os.path.join(folder, "out"), os.path.join(folder, "check"))
    fresh(folder)
    subprocess.run(["bsdtar", "-xf", "deflate.zip", "-C", "out"], cwd=folder, check=True)
    if not same_trees(os.path.join(folder, "out"), os.path.join(folder, "check")):
        sys.exit("archive_extract and bsdtar unpack deflate.zip differently")
    shutil.rmtree(os.path.join(folder, "check"))

    goals = {"deflate.zip": 0.9, "stored.zip": 1.0}
    for archive, goal in goals.items():
        times = time_all(folder, archive, commands, opts.runs)
        own = times["archive_extract"][0]
        print(f"\n{archive}: median seconds, as a multiple of archive_extract's; mean user and"
              " system seconds; peak memory")
        for name, (median, user, system) in times.items():
            memory = peak_memory(folder, archive, commands[name])
            print(f"  {name:16} {median:7.3f} s  x{median / own:5.2f}   user {user:5.2f}  sys"
                  f" {system:5.2f}   peak {memory / 1024:6.1f} MiB")
        ratio = own / times["bsdtar"][0]
        print(f"  archive_extract / bsdtar = {ratio:.2f} (goal at most {goal})")

    if opts.instructions:
        size = plain_bytes(os.path.join(folder, "small.zip"))
        print(f"\ninstructions per output byte (callgrind, small.zip, {size} bytes)")
        for name, argv in (("archive_extract", [extract, "small.zip", "out\\"]),
                           ("bsdtar", ["bsdtar", "-xf", "small.zip", "-C", "out"])):
            count = instructions(folder, argv)
            print(f"  {name:16} {count / size:6.2f}  ({count} in all)")
        print("  goal for archive_extract: at most 19")
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)


if __name__ == "__main__":
    main()
