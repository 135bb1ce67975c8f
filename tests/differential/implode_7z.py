"""Imploded archives from the test encoder, unpacked by 7z and by archive_extract.

Usage: implode_7z.py IMPLODE_PACK ARCHIVE_EXTRACT. For each of the four variants, packs the
same files (empty, one byte, text, binary, long runs, zeros at the start, a window and
around it, several windows, and members whose data is exactly 200000 and 200001 bytes, on
either side of the wider distance lookup); 7z must test the archive clean and unpack every
member to its source bytes, so the encoder and the decoder cannot share a mistake, and
archive_extract must give every member with result 0, byte for byte.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

VARIANTS = ("lit8k", "lit4k", "plain8k", "plain4k")


def text(rng, size):
    words = "okno plik folder edytor the of and to <div> </td> width 1999 return".split()
    out = []
    while sum(map(len, out)) < size:
        out.append(" ".join(rng.choice(words) for _ in range(rng.randrange(3, 12))) + "\r\n")
    return "".join(out).encode()[:size]


def binary(rng, size):
    out = bytearray()
    while len(out) < size:
        n = rng.randrange(1, 3000)
        kind = rng.randrange(3)
        if kind == 0:
            out += rng.randbytes(n)
        elif kind == 1:
            out += bytes([rng.randrange(256)]) * n
        else:
            v = rng.randrange(256)
            for _ in range(n):
                v = (v + rng.randrange(3)) & 0xFF
                out.append(v)
    return bytes(out[:size])


def sources(rng):
    return {
        "empty.txt": b"",
        "one.txt": b"x",
        "text.txt": text(rng, 20000),
        "binary.bin": binary(rng, 70000),
        "runs.bin": b"a" * 5000 + b"bc" + b"\0" * 2000,
        "zeros.bin": b"\0" * 300 + b"xy" + b"\0" * 9000 + b"z",
        "window.txt": text(rng, 32768),
        "window1.bin": binary(rng, 32769),
        "sub/windows.bin": text(rng, 60000) + binary(rng, 60000) + text(rng, 20000),
    }


def pack(tool, archive, variant, folder, names, options=()):
    subprocess.run([tool, "--variant", variant, *options, archive] + names, cwd=folder,
                   check=True)


def exact_size(tool, work, variant, target):
    """Bytes whose member data is exactly target bytes: text, then random bytes as long as
    they must be (they cost about 9 bits each)."""
    for seed in range(20):
        rng = random.Random(seed)
        head = text(rng, 120000) + binary(rng, 60000)
        tail = rng.randbytes(300000)
        n = 0
        tried = {}
        for _ in range(40):
            if n in tried:
                break
            with open(os.path.join(work, "probe.bin"), "wb") as f:
                f.write(head + tail[:n])
            pack(tool, os.path.join(work, "probe.zip"), variant, work, ["probe.bin"])
            with zipfile.ZipFile(os.path.join(work, "probe.zip")) as z:
                size = z.getinfo("probe.bin").compress_size
            tried[n] = size
            if size == target:
                return head + tail[:n]
            step = (target - size) * 8 // 9
            n = max(0, min(len(tail), n + (step if step else (1 if size < target else -1))))
    sys.exit(f"no input found whose {variant} data is {target} bytes")


def same(folder, files):
    ok = True
    for name, data in files.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print(f"  missing {name}")
            ok = False
            continue
        with open(path, "rb") as f:
            if f.read() != data:
                print(f"  {name} differs")
                ok = False
    return ok


def check(archive, files, work, extract):
    """7z must test the archive clean and unpack it to files, and so must archive_extract,
    every member with result 0. Returns whether they did."""
    ok = True
    tested = subprocess.run(["7z", "t", "-bd", archive], capture_output=True, text=True)
    if tested.returncode != 0 or "Everything is Ok" not in tested.stdout:
        print(f"7z t failed:\n{tested.stdout}{tested.stderr}")
        ok = False
    out7 = os.path.join(work, "out7")
    shutil.rmtree(out7, ignore_errors=True)
    subprocess.run(["7z", "x", "-y", "-bd", f"-o{out7}", archive], stdout=subprocess.DEVNULL)
    if not same(out7, files):
        print("7z unpacks differently")
        ok = False
    own = os.path.join(work, "own")
    shutil.rmtree(own, ignore_errors=True)
    os.mkdir(own)
    run = subprocess.run([extract, "--results", archive, "own\\"], cwd=work,
                         capture_output=True, text=True, check=True)
    results = dict(line.split("\t")[::-1] for line in run.stdout.splitlines())
    bad = {name: r for name, r in results.items() if r != "0"}
    if bad or not same(own, files):
        print(f"archive_extract: results {bad or 'all 0'}, its output differs")
        ok = False
    return ok


def main():
    tool, extract = sys.argv[1], sys.argv[2]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        files = sources(random.Random(1993))
        for variant in VARIANTS:
            these = dict(files)
            these["200000.bin"] = exact_size(tool, work, variant, 200000)
            these["200001.bin"] = exact_size(tool, work, variant, 200001)
            shutil.rmtree(src, ignore_errors=True)
            for name, data in these.items():
                os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
                with open(os.path.join(src, name), "wb") as f:
                    f.write(data)
            # Trees fitted to the data, and trees drawn at random with codes up to 16 bits.
            for options in ((), ("--random-trees",)):
                archive = os.path.join(work, f"{variant}{''.join(options)}.zip")
                pack(tool, archive, variant, src, sorted(these), options)
                with zipfile.ZipFile(archive) as z:
                    assert all(i.compress_type == 6 for i in z.infolist())
                    sizes = {i.filename: i.compress_size for i in z.infolist()}
                if not options:
                    assert sizes["200000.bin"] == 200000 and sizes["200001.bin"] == 200001, sizes
                name = os.path.basename(archive)
                if check(archive, these, work, extract):
                    print(f"{name}: {len(these)} members, 7z and archive_extract agree")
                else:
                    print(f"{name}: FAILED")
                    failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
