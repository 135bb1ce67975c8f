"""The reduce benchmark: archive_extract on an archive of reduced members (methods 2 to 5 in
turn), about 50 MB of output, written by the tests' encoder (reduce_tool). No other tool
here unpacks these methods, so only archive_extract is timed: the median, the speed in MB/s
of output, the peak memory and, with --instructions, instructions per output byte.

Usage: reduced.py BUILD_DIR [--runs N] [--instructions], with archive_extract and reduce_tool
built in BUILD_DIR. Makes BUILD_DIR/reduce-corpus/reduced.zip when it is missing or its generator changed.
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
import run  # noqa: E402

TOTAL = 50 * 10**6
GENERATOR = [os.path.join(HERE, "corpus.py"), os.path.abspath(__file__),
             os.path.join(ROOT, "tests", "support", "ReduceWriter.cpp"),
             os.path.join(ROOT, "tests", "support", "reduce_tool.cpp")]


def make_archive(build, folder):
    archive = os.path.join(folder, "reduced.zip")

    def write():
        tree = os.path.join(folder, "tree")
        corpus.write_tree(tree, 50, 30, TOTAL, 3)
        subprocess.run([os.path.join(build, "bin", "reduce_tool"), "zip", archive, tree],
                       check=True)
        shutil.rmtree(tree)
    run.made_once(folder, GENERATOR, "the reduced archive (about a minute)", write)
    return archive


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--instructions", action="store_true")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    folder = os.path.join(build, "reduce-corpus")
    archive = make_archive(build, folder)
    extract = os.path.join(build, "bin", "archive_extract")
    command = {"archive_extract": f"{extract} ARCHIVE 'out\\' > /dev/null"}
    size = run.plain_bytes(archive)

    # Every member must unpack with result 0 before the time means anything.
    run.fresh(folder)
    results = subprocess.run([extract, "--results", "reduced.zip", "out\\"], cwd=folder,
                             check=True, capture_output=True, text=True).stdout.splitlines()
    failed = [line for line in results if not line.startswith("0\t")]
    if failed:
        sys.exit(f"reduced.zip: members that did not unpack: {failed[:5]}")

    median, user, system = run.time_all(folder, "reduced.zip", command, opts.runs)["archive_extract"]
    memory = run.peak_memory(folder, "reduced.zip", command["archive_extract"])
    print(f"\nreduced.zip: {len(results)} members, {size} bytes of output, "
          f"{os.path.getsize(archive)} archive bytes")
    print(f"  archive_extract  {median:7.3f} s  {size / median / 1e6:6.1f} MB/s   user {user:5.2f}"
          f"  sys {system:5.2f}   peak {memory / 1024:6.1f} MiB")
    if opts.instructions:
        count = run.instructions(folder, [extract, "reduced.zip", "out\\"])
        print(f"  instructions per output byte (callgrind): {count / size:6.2f}")
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)


if __name__ == "__main__":
    main()
