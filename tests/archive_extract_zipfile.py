"""archive_extract on an archive of stored members made by Python's zipfile, every folder
listed ahead of its contents: each file comes out byte for byte with its modification
time, and every member's path is printed in directory order. The same archive with its
directory damaged unpacks nothing and ends with exit status 1; an empty archive, only its
end record, is read whole with no member."""
import os
import random
import subprocess
import sys
import tempfile
import time
import zipfile

tool = sys.argv[1]
rng = random.Random(1)

files = {
    "Vorlek.exe": bytes(rng.randrange(256) for _ in range(150000)),
    "readme.txt": b"Vorlek 2.5\r\n",
    "empty.dat": b"",
    "docs/index.html": b"<html></html>\n" * 3000,
    "docs/img/logo.gif": bytes(rng.randrange(256) for _ in range(32768)),
    "docs/img/deep/nested.bin": bytes(rng.randrange(256) for _ in range(65537)),
    # Not ASCII: zipfile stores the name in UTF-8, and the reader takes its bytes as they are.
    "Skrypty/zażółć.js": b"// Polish name\n",
}
folders = ["docs/", "docs/img/", "docs/img/deep/", "Skrypty/"]
stamps = {}

with tempfile.TemporaryDirectory() as work:
    archive = os.path.join(work, "payload.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        order = []
        for folder in folders:
            z.writestr(zipfile.ZipInfo(folder, (2001, 2, 3, 4, 5, 6)), b"")
            order.append(folder)
        for i, (name, data) in enumerate(sorted(files.items())):
            stamp = (2003 + i, 1 + i, 10 + i, 8 + i, 20 + i, 2 * i)
            stamps[name] = stamp
            z.writestr(zipfile.ZipInfo(name, stamp), data)
            order.append(name)

    run = subprocess.run([tool, "payload.zip", "out\\"], cwd=work, capture_output=True)
    if run.returncode != 0:
        sys.exit(f"archive_extract failed: {run.returncode} {run.stderr!r}")
    expected = [("out\\" + n.replace("/", "\\")).encode("utf-8") for n in order]
    expected.append(f"count {len(order)}".encode())
    lines = run.stdout.splitlines()
    if lines != expected:
        sys.exit(f"printed {lines!r}\nexpected {expected!r}")

    failures = []
    for name, data in files.items():
        path = os.path.join(work.encode(), b"out", *name.encode("utf-8").split(b"/"))
        with open(path, "rb") as f:
            if f.read() != data:
                failures.append(f"{name}: contents differ")
        got = time.localtime(os.stat(path).st_mtime)[:6]
        if got != stamps[name]:
            failures.append(f"{name}: time {got} instead of {stamps[name]}")
    for folder in folders:
        if not os.path.isdir(os.path.join(work, "out", folder)):
            failures.append(f"{folder}: not a folder")

    results = subprocess.run([tool, "--results", "payload.zip", "again\\"], cwd=work,
                             capture_output=True)
    if results.returncode != 0:
        failures.append(f"--results: exit status {results.returncode}")
    for line in results.stdout.splitlines():
        if not line.startswith(b"0\t"):
            failures.append(f"--results: {line!r}")
    if len(results.stdout.splitlines()) != len(order):
        failures.append(f"--results printed {results.stdout!r}")

    with open(archive, "rb") as f:
        whole = f.read()
    end = whole.rindex(b"PK\5\6")
    directory = int.from_bytes(whole[end + 16:end + 20], "little")
    centrals = [i for i in range(directory, end) if whole.startswith(b"PK\1\2", i)]

    def patched(at, value, width):
        return whole[:at] + value.to_bytes(width, "little") + whole[at + width:]

    damaged = {
        "directory offset one byte on": patched(end + 16, directory + 1, 4),
        "11th central header's signature zeroed": patched(centrals[10], 0, 4),
        "one entry more counted": patched(end + 10, len(order) + 1, 2),
    }
    for what, data in damaged.items():
        with open(os.path.join(work, "damaged.zip"), "wb") as f:
            f.write(data)
        run = subprocess.run([tool, "damaged.zip", "damaged\\"], cwd=work, capture_output=True)
        left = os.listdir(os.path.join(work, "damaged")) if os.path.isdir(
            os.path.join(work, "damaged")) else None
        if run.returncode != 1 or run.stdout or b"damaged" not in run.stderr or left != []:
            failures.append(f"{what}: exit {run.returncode}, printed {run.stdout!r} "
                            f"{run.stderr!r}, left {left!r}")

    with zipfile.ZipFile(os.path.join(work, "empty.zip"), "w"):
        pass
    run = subprocess.run([tool, "empty.zip", "empty\\"], cwd=work, capture_output=True)
    if (run.returncode, run.stdout.splitlines(), os.listdir(os.path.join(work, "empty"))) != (
            0, [b"count 0"], []):
        failures.append(f"empty archive: exit {run.returncode}, printed {run.stdout!r} "
                        f"{run.stderr!r}")

    for bad in ([], ["payload.zip"], ["--results", "payload.zip"], ["a", "b", "c"]):
        if subprocess.run([tool, *bad], cwd=work, capture_output=True).returncode != 2:
            failures.append(f"arguments {bad}: exit status is not 2")

    if failures:
        sys.exit("\n".join(failures))
print("archive_extract reproduces the zipfile archive")
