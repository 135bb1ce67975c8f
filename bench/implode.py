"""The implode benchmark: archive_extract beside 7z on an archive of imploded members.

Usage: implode.py BUILD_DIR [--runs N] [--instructions], with archive_extract and implode_pack
(the test encoder) built in BUILD_DIR. Makes BUILD_DIR/implode/implode.zip when it is missing
or its makers changed: a tree of about 50 MB of the main corpus's kinds of files, imploded in the four
variants in turn. 7z must test it clean and unpack it to the source bytes, and so must
archive_extract, before the two are timed side by side with hyperfine; then each one's peak
memory, and with --instructions archive_extract's instructions per output byte (callgrind).
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import corpus  # noqa: E402
from run import fresh, instructions, made_once, peak_memory, same_trees, time_all  # noqa: E402

TOTAL = 50 * 10**6
MAKERS = [os.path.join(HERE, "corpus.py"), os.path.join(HERE, "implode.py"),
          os.path.join(ROOT, "tests", "support", "ImplodeEncoder.cpp"),
          os.path.join(ROOT, "tests", "support", "implode_pack.cpp")]


def make(folder, pack):
    def write():
        src = os.path.join(folder, "src")
        names = corpus.write_tree(src, 6, 30, TOTAL, 6)
        subprocess.run([pack, "--variant", "cycle", os.path.join(folder, "implode.zip")] + names,
                       cwd=src, check=True)
    made_once(folder, MAKERS, "the implode corpus (about a minute)", write)


def check(folder, extract):
    """7z and archive_extract must both give back the source tree."""
    src = os.path.join(folder, "src")
    subprocess.run(["7z", "t", "-bd", "implode.zip"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    for name, argv in (("7z", ["7z", "x", "-y", "-bd", "-oout", "implode.zip"]),
                       ("archive_extract", [extract, "implode.zip", "out\\"])):
        fresh(folder)
        subprocess.run(argv, cwd=folder, check=True, stdout=subprocess.DEVNULL)
        if not same_trees(src, os.path.join(folder, "out")):
            sys.exit(f"{name} does not unpack implode.zip to its source files")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--instructions", action="store_true")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    extract = os.path.join(build, "bin", "archive_extract")
    folder = os.path.join(build, "implode")
    make(folder, os.path.join(build, "bin", "implode_pack"))
    archive = os.path.join(folder, "implode.zip")
    plain = sum(os.path.getsize(os.path.join(r, f))
                for r, _, fs in os.walk(os.path.join(folder, "src")) for f in fs)
    print(f"implode.zip: {plain} bytes of output, {os.path.getsize(archive)} archive bytes")
    check(folder, extract)

    commands = {"archive_extract": f"{extract} ARCHIVE 'out\\' > /dev/null",
                "7z": "7z x -y -bd -oout ARCHIVE > /dev/null"}
    times = time_all(folder, "implode.zip", commands, opts.runs)
    own = times["archive_extract"][0]
    print("\nimplode.zip: median seconds, as a multiple of archive_extract's, output MB/s; mean"
          " user and system seconds; peak memory")
    for name, (median, user, system) in times.items():
        memory = peak_memory(folder, "implode.zip", commands[name])
        print(f"  {name:16} {median:7.3f} s  x{median / own:5.2f}  {plain / median / 1e6:6.1f} MB/s"
              f"   user {user:5.2f}  sys {system:5.2f}   peak {memory / 1024:6.1f} MiB")
    print(f"  archive_extract / 7z = {own / times['7z'][0]:.2f} (goal at most 1)")
    if opts.instructions:
        count = instructions(folder, [extract, "implode.zip", "out\\"])
        print(f"\ninstructions per output byte (callgrind): {count / plain:.2f}")
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)


if __name__ == "__main__":
    main()
