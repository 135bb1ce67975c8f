"""Shrunk archives of the test encoder, unpacked by 7z and by archive_extract alike.

Usage: shrink_7z.py SHRINK_ZIP ARCHIVE_EXTRACT. For each way of sending partial clears the
encoder writes one archive of every kind of member; 7z must test it clean and unpack every
member to its original bytes, and archive_extract must give result 0 and the same bytes.
"""
import os
import random
import subprocess
import sys
import tempfile

from deflate_writers import text, write_files

# Encoder options: none, clears at chosen offsets, clears whenever the table fills up.
VARIANTS = {
    "plain": [],
    "prune-at": ["--prune-at", "1,700,20000,20001,150000,600000"],
    "prune-when-full": ["--prune-when-full", "0"],
    "prune-later": ["--prune-when-full", "3000"],
}


def make_sources(root):
    rng = random.Random(1985)
    files = {
        "empty.txt": b"",
        "one.txt": b"x",
        "run.bin": b"a" * 2_000_000,  # strings of the previous one and its own first byte
        "noise.bin": rng.randbytes(150_000),  # fills the table, then goes on with it full
        "sub/text.txt": text(rng, 1_200_000),
        "sub/mixed.bin": rng.randbytes(40_000) + text(rng, 300_000) + bytes(70_000)
        + rng.randbytes(40_000),
    }
    for n in (766, 767, 768, 1534, 32767, 32768, 32769):
        files[f"blocks/{n}.txt"] = text(rng, n)
    write_files(root, files)
    return files


def same(folder, files):
    bad = []
    for name, data in sorted(files.items()):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            bad.append(f"{name}: missing")
            continue
        with open(path, "rb") as f:
            if f.read() != data:
                bad.append(f"{name}: contents differ")
    return bad


def main():
    shrink_zip, extract = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        files = make_sources(src)
        for variant, options in VARIANTS.items():
            archive = os.path.join(work, f"{variant}.zip")
            subprocess.run([shrink_zip] + options + [archive] + sorted(files), cwd=src, check=True)
            test = subprocess.run(["7z", "t", "-bd", archive], capture_output=True, text=True)
            if test.returncode != 0 or "Everything is Ok" not in test.stdout:
                failures.append(f"{variant}: 7z t: {test.stdout[-1500:]}{test.stderr[-500:]}")
                continue
            out7z = os.path.join(work, f"7z-{variant}")
            subprocess.run(["7z", "x", "-y", "-bd", f"-o{out7z}", archive], check=True,
                           stdout=subprocess.DEVNULL)
            failures += [f"{variant}, 7z: {b}" for b in same(out7z, files)]

            ours = f"ours-{variant}"
            run = subprocess.run([extract, "--results", archive, ours + "\\"], cwd=work,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{variant}: archive_extract exit {run.returncode}: {run.stderr}")
                continue
            for line in run.stdout.splitlines():
                code, name = line.split("\t", 1)
                if code != "0":
                    failures.append(f"{variant}, archive_extract: {name}: result {code}")
            failures += [f"{variant}, archive_extract: {b}" for b in same(os.path.join(work, ours), files)]
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(VARIANTS)} shrunk archives of {len(files)} members: 7z and archive_extract agree")


if __name__ == "__main__":
    main()
