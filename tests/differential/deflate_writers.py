"""archive_extract against deflated archives made by other ZIP writers.

Usage: deflate_writers.py ARCHIVE_EXTRACT WRITER, WRITER one of zipfile1, zipfile6,
zipfile9, jar, 7z, bsdtar (every member must come out byte for byte with result 0) or
7z-deflate64 (method 9, which the reader does not unpack: such members give 6).
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

WORDS = ("okno plik folder edytor skrypt tabela wiersz znacznik obraz styl dokument "
         "the of and to in is for with on that by this from html body table div span "
         "function return var if else while class style width height color").split()


def text(rng, size):
    out, n = [], 0
    while n < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 14)))
        line += "\r\n" if rng.random() < 0.5 else ";\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]


def binary(rng, size):
    # Incompressible stretches, runs and small-delta tables: stored, fixed and dynamic blocks.
    out = bytearray()
    while len(out) < size:
        kind = rng.randrange(3)
        n = rng.randrange(1, 40000)
        if kind == 0:
            out += rng.randbytes(n)
        elif kind == 1:
            out += bytes([rng.randrange(256)]) * n
        else:
            v = rng.randrange(1 << 16)
            for _ in range(n // 4):
                v = (v + rng.randrange(-3, 4)) & 0xFFFFFFFF
                out += v.to_bytes(4, "little")
    return bytes(out[:size])


def make_sources(root):
    rng = random.Random(1951)
    files = {"empty.txt": b"", "one.txt": b"x"}
    for n in (32767, 32768, 32769):
        files[f"text_{n}.txt"] = text(rng, n)
        files[f"bin_{n}.bin"] = binary(rng, n)
    files["sub/big.txt"] = text(rng, 3 << 20)
    files["sub/big.bin"] = binary(rng, 2 << 20)
    write_files(root, files)
    return files


def write_files(root, files):
    """Writes {relative name: bytes} under root, making the folders."""
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def write_archive(writer, src, archive):
    names = sorted(os.listdir(src))
    if writer.startswith("zipfile"):
        level = int(writer[len("zipfile"):])
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
            for folder, _, files in sorted(os.walk(src)):
                for f in sorted(files):
                    path = os.path.join(folder, f)
                    z.write(path, os.path.relpath(path, src))
        return
    commands = {
        "jar": ["jar", "cfM", archive] + names,
        "7z": ["7z", "a", "-tzip", "-bd", archive] + names,
        "7z-deflate64": ["7z", "a", "-tzip", "-mm=Deflate64", "-bd", archive] + names,
        "bsdtar": ["bsdtar", "--format", "zip", "-cf", archive] + names,
    }
    subprocess.run(commands[writer], cwd=src, check=True, stdout=subprocess.DEVNULL)


def main():
    tool, writer = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        files = make_sources(src)
        archive = os.path.join(work, "a.zip")
        write_archive(writer, src, archive)
        run = subprocess.run([tool, "--results", "a.zip", "out\\"], cwd=work, capture_output=True)
        if run.returncode != 0:
            sys.exit(f"archive_extract: exit {run.returncode}: {run.stderr!r}")
        results = {}
        for line in run.stdout.decode().splitlines():
            code, name = line.split("\t", 1)
            results[name.replace("\\", "/")] = code
        with zipfile.ZipFile(archive) as z:
            methods = {i.filename: i.compress_type for i in z.infolist()}
        if writer == "7z-deflate64" and 9 not in methods.values():
            sys.exit("7z wrote no member with method 9")
        failures = []
        for name, data in sorted(files.items()):
            got, want = results.get(name), "6" if methods.get(name) == 9 else "0"
            if got != want:
                failures.append(f"{name}: result {got}, expected {want}")
            elif want == "0":
                with open(os.path.join(work, "out", name), "rb") as f:
                    if f.read() != data:
                        failures.append(f"{name}: contents differ")
        if failures:
            sys.exit(f"{writer}:\n" + "\n".join(failures))
    print(f"{writer}: {len(files)} members as expected")


if __name__ == "__main__":
    main()
