"""The shrink benchmark: archive_extract beside 7z on an archive of shrunk members.

Usage: shrink.py BUILD_DIR [--runs N]. Makes BUILD_DIR/shrink-corpus/shrink.zip when it is
missing or its generator changed: the mixed file kinds of the main corpus, about 50 MB of
them, shrunk by the test encoder (shrink_zip) with a partial clear whenever the code table
fills, as the format's own writers clear it. 7z must test the archive clean and unpack it
to what archive_extract unpacks before any time is taken; then both unpack it with
hyperfine (warm-up, a fresh output folder before each run). Prints the medians, the output
rate in MB/s, the ratio and each tool's peak memory.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402  (the main corpus's file kinds and layout)
import run  # noqa: E402  (its timing and memory helpers)

TOTAL = 50 * 10**6
ENCODER = [os.path.join(HERE, "..", "tests", "support", name)
           for name in ("ShrinkEncoder.cpp", "ShrinkEncoder.h", "shrink_zip.cpp")]


def make_corpus(build, shrink_zip):
    folder = os.path.join(build, "shrink-corpus")

    def write():
        tree = os.path.join(folder, "tree")
        names = sorted(corpus.write_tree(tree, 106, 40, TOTAL, 3))
        subprocess.run([shrink_zip, "--prune-when-full", "0",
                        os.path.join(folder, "shrink.zip")] + names, cwd=tree, check=True)
        shutil.rmtree(tree)
    run.made_once(folder, [os.path.abspath(__file__), os.path.join(HERE, "corpus.py")] + ENCODER,
                  "the shrink corpus (about 30 s)", write)
    return folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    extract = os.path.join(build, "bin", "archive_extract")
    folder = make_corpus(build, os.path.join(build, "bin", "shrink_zip"))
    archive = "shrink.zip"
    plain = run.plain_bytes(os.path.join(folder, archive))
    packed = os.path.getsize(os.path.join(folder, archive))
    print(f"{archive}: {plain} bytes in shrunk members, {packed} archive bytes")

    test = subprocess.run(["7z", "t", "-bd", archive], cwd=folder, capture_output=True, text=True)
    if test.returncode != 0 or "Everything is Ok" not in test.stdout:
        sys.exit(f"7z does not test {archive} clean:\n{test.stdout[-2000:]}")
    commands = {
        "archive_extract": f"{extract} ARCHIVE 'out\\' > /dev/null",
        "7z": "7z x -y -bd -oout ARCHIVE > /dev/null",
    }
    run.fresh(folder)
    subprocess.run(commands["7z"].replace("ARCHIVE", archive), shell=True, cwd=folder, check=True)
    shutil.rmtree(os.path.join(folder, "check"), ignore_errors=True)
    os.rename(os.path.join(folder, "out"), os.path.join(folder, "check"))
    run.fresh(folder)
    subprocess.run(commands["archive_extract"].replace("ARCHIVE", archive), shell=True, cwd=folder,
                   check=True)
    if not run.same_trees(os.path.join(folder, "check"), os.path.join(folder, "out")):
        sys.exit(f"archive_extract and 7z unpack {archive} differently")
    shutil.rmtree(os.path.join(folder, "check"))

    times = run.time_all(folder, archive, commands, opts.runs)
    own = times["archive_extract"][0]
    print(f"\n{archive}: median seconds, output MB/s, as a multiple of archive_extract's; mean"
          " user and system seconds; peak memory")
    for name, (median, user, system) in times.items():
        memory = run.peak_memory(folder, archive, commands[name])
        print(f"  {name:16} {median:7.3f} s  {plain / median / 1e6:7.1f} MB/s  x{median / own:5.2f}"
              f"   user {user:5.2f}  sys {system:5.2f}   peak {memory / 1024:6.1f} MiB")
    print(f"  archive_extract / 7z = {own / times['7z'][0]:.2f} (goal at most 1.0)")
    shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)


if __name__ == "__main__":
    main()
