"""What archive_extract prints and its exit status, for every outcome, in both modes.

- Members that did not unpack: without --results "failed F" after "count N", the first of
  them named on standard error, exit 3; with --results each member's code, exit 0.
- A directory not read whole (its offset one byte on, a header's signature zeroed, a name
  running past the directory) or no archive at all: exit 1 in both modes, nothing unpacked
  without --results; with --results the members before the damage are handed on first.
- An archive of no members: "count 0", or no line with --results, and exit 0.
- Zip64 members from real writers (zipfile's force_zip64, bsdtar's zip:zip64), beside
  ordinary members in the same archive: every one of them refused with 6, the others
  unpacked byte for byte.
- A target of one character, with the folders first as 7z, bsdtar, jar and zipfile write
  them, or folders alone: every folder made, nothing failed.

Usage: archive_extract_exit_statuses.py ARCHIVE_EXTRACT [RUNNER...]
With a RUNNER (Wine) the tool is the Windows build and the work folder lies on the prefix's
C: drive.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

rng = random.Random(29)
NOISE = bytes(rng.randrange(256) for _ in range(20000))  # deflates to more than one block


def local_headers(data):
    """Name -> (compressed, uncompressed) as every local header gives them."""
    found, at = {}, 0
    while (at := data.find(b"PK\3\4", at)) >= 0:
        compressed, uncompressed, n = struct.unpack("<IIH", data[at + 18:at + 28])
        found[data[at + 30:at + 30 + n].decode()] = (compressed, uncompressed)
        at += 4
    return found


def zip64_marked(path):
    """The members whose local header holds the Zip64 marker in a size."""
    with open(path, "rb") as f:
        headers = local_headers(f.read())
    return {n for n, sizes in headers.items() if 0xFFFFFFFF in sizes}


class Tool:
    def __init__(self, tool, runner, work):
        self.argv, self.work = runner + [tool], work

    def run(self, *args):
        done = subprocess.run(self.argv + list(args), cwd=self.work, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        return done.returncode, [l.decode("utf-8") for l in done.stdout.splitlines()], \
            done.stderr.decode("utf-8", "replace")


def tree(root):
    """Every file (with its bytes) and folder (ending in "/") under root."""
    found = {}
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        for s in subfolders:
            found[rel + s + "/"] = None
        for f in files:
            with open(os.path.join(folder, f), "rb") as h:
                found[rel + f] = h.read()
    return found


def write_zipfile(path, members, compression=zipfile.ZIP_DEFLATED, mode="w"):
    """members: (name, data, force_zip64) in order; a name ending in "/" is a folder."""
    with zipfile.ZipFile(path, mode, compression) as z:
        for name, data, force in members:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), b"")
            else:
                with z.open(name, "w", force_zip64=force) as f:
                    f.write(data)


def patched(data, at, value, width):
    return data[:at] + value.to_bytes(width, "little") + data[at + width:]


def main():
    tool, runner = os.path.abspath(sys.argv[1]), sys.argv[2:]
    parent = None
    if runner:
        prefix = os.environ.get("WINEPREFIX")
        if not prefix or not os.path.isdir(os.path.join(prefix, "drive_c")):
            sys.exit("WINEPREFIX does not name the test run's Wine prefix")
        parent = os.path.join(prefix, "drive_c")
    work = tempfile.mkdtemp(prefix="vorlek-exit-", dir=parent)
    try:
        failures = check(Tool(tool, runner, work), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))
    print("archive_extract: every outcome printed and its exit status as expected")


def check(tool, work):
    failures = []

    def clean(keep=()):
        for name in os.listdir(work):
            if name in keep:
                continue
            path = os.path.join(work, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: got {got!r}, expected {want!r}")

    # Small archives built here, each with what both modes must print and exit with.
    ordinary = [("docs/", b"", False), ("docs/a.txt", b"alpha\n", False),
                ("docs/b.txt", NOISE, False), ("c.txt", b"gamma\n", False)]
    write_zipfile(os.path.join(work, "good.zip"), ordinary)
    with open(os.path.join(work, "good.zip"), "rb") as f:
        good = f.read()
    end = good.rindex(b"PK\5\6")
    offset = int.from_bytes(good[end + 16:end + 20], "little")
    centrals = [i for i in range(offset, end) if good.startswith(b"PK\1\2", i)]
    locals_ = [i for i in range(offset) if good.startswith(b"PK\3\4", i)]
    names = [m[0].replace("/", "\\") for m in ordinary]
    paths = ["t\\" + n for n in names]
    with zipfile.ZipFile(os.path.join(work, "empty.zip"), "w"):
        pass
    with open(os.path.join(work, "empty.zip"), "rb") as f:
        empty = f.read()

    cases = [
        # what, bytes, (exit, printed) without --results, (exit, printed) with --results
        ("every member unpacks", good,
         (0, paths + ["count 4"]), (0, [f"0\t{n}" for n in names])),
        ("the third member's CRC is wrong", patched(good, locals_[2] + 14, 0, 4),
         (3, paths + ["count 4", "failed 1"]),
         (0, ["0\tdocs\\", "0\tdocs\\a.txt", "1\tdocs\\b.txt", "0\tc.txt"])),
        ("the directory offset one byte on", patched(good, end + 16, offset + 1, 4),
         (1, []), (1, [])),
        ("the third central header's signature zeroed", patched(good, centrals[2], 0, 4),
         (1, []), (1, ["0\tdocs\\", "0\tdocs\\a.txt"])),
        ("the second central header's name runs past the directory",
         patched(good, centrals[1] + 28, 0xFFFF, 2), (1, []), (1, ["0\tdocs\\"])),
        ("an archive of no members", empty, (0, ["count 0"]), (0, [])),
        ("no archive: a text file", b"not an archive at all\n" * 3, (1, []), (1, [])),
    ]
    for what, data, whole, each in cases:
        with open(os.path.join(work, "a.zip"), "wb") as f:
            f.write(data)
        for mode, (status, printed) in (([], whole), (["--results"], each)):
            label = f"{what}, {' '.join(mode) or 'whole archive'}"
            code, lines, err = tool.run(*mode, "a.zip", "t\\")
            expect(f"{label}: exit status", code, status)
            expect(f"{label}: printed", lines, printed)
            if status == 1 and "damaged or cannot be read" not in err:
                failures.append(f"{label}: standard error {err!r} does not name the directory")
            if status == 3 and "t\\docs\\b.txt" not in err:
                failures.append(f"{label}: standard error {err!r} does not name the member")
            on_disk = tree(os.path.join(work, "t")) if os.path.isdir(
                os.path.join(work, "t")) else None
            if not mode and status == 1:
                expect(f"{label}: left", on_disk, {})
            if not mode and status == 0 and what == "every member unpacks":
                expect(f"{label}: left", on_disk,
                       {n: (d if not n.endswith("/") else None) for n, d, _ in ordinary})
            clean(keep=("a.zip",))
    clean()

    # Zip64 members written by real writers, beside ordinary ones in the same archive.
    src = os.path.join(work, "src")
    os.makedirs(os.path.join(src, "docs"))
    for name, data in (("docs/small.txt", b"small\n"), ("docs/noise.bin", NOISE),
                       ("top.txt", b"top\n" * 500)):
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    added = [("ordinary.txt", b"ordinary\n" * 50, False), ("docs/more.bin", NOISE[:5000], False)]
    writers = {
        "zipfile force_zip64": lambda path: write_zipfile(path, [
            ("docs/", b"", False), ("docs/small.txt", b"small\n", True),
            ("docs/plain.txt", b"plain\n", False), ("docs/noise.bin", NOISE, True),
            ("top.txt", b"top\n" * 500, True), ("ordinary.txt", b"ordinary\n" * 50, False)]),
        # bsdtar marks every file; zipfile then adds ordinary members to its archive.
        "bsdtar zip:zip64": lambda path: (
            subprocess.run(["bsdtar", "--format", "zip", "--options", "zip:zip64", "-cf", path,
                            "docs", "top.txt"], cwd=src, check=True),
            write_zipfile(path, added, mode="a")),
    }
    for writer, make in writers.items():
        path = os.path.join(work, "w.zip")
        make(path)
        marked = zip64_marked(path)
        with zipfile.ZipFile(path) as z:
            order = [i.filename for i in z.infolist()]
            contents = {n: z.read(n) for n in order if not n.endswith("/")}
        files = [n for n in order if not n.endswith("/")]
        if not marked or not set(files) - marked:
            failures.append(f"{writer}: wrote no Zip64 member beside ordinary ones: {marked}")
            continue
        out = ["o\\" + n.replace("/", "\\") for n in order]
        failed = [n for n in files if n in marked]
        code, lines, err = tool.run("w.zip", "o\\")
        expect(f"{writer}: exit status", code, 3)
        expect(f"{writer}: printed", lines, out + [f"count {len(order)}", f"failed {len(failed)}"])
        first = "o\\" + failed[0].replace("/", "\\")
        if first not in err:
            failures.append(f"{writer}: standard error {err!r} does not name {first}")
        want = {n: contents.get(n) for n in order if n not in marked}
        expect(f"{writer}: left", tree(os.path.join(work, "o")), want)
        code, lines, _ = tool.run("--results", "w.zip", "r\\")
        expect(f"{writer} --results: exit status", code, 0)
        expect(f"{writer} --results: printed", lines,
               [f"{6 if n in marked else 0}\t{n.replace('/', chr(92))}" for n in order])
        expect(f"{writer} --results: left", tree(os.path.join(work, "r")), want)
        clean(keep=("src",))

    # A target of one character; every writer lists the folders ahead of their files.
    os.makedirs(os.path.join(src, "docs", "img"))
    with open(os.path.join(src, "docs", "img", "logo.bin"), "wb") as f:
        f.write(NOISE[:3000])
    sources = tree(src)
    archivers = {
        "zipfile": lambda path: write_zipfile(path, [
            (n, sources[n] or b"", False)
            for n in ("docs/", "docs/img/", "docs/small.txt", "docs/noise.bin",
                      "docs/img/logo.bin", "top.txt")]),
        "zipfile, folders alone": lambda path: write_zipfile(
            path, [("docs/", b"", False), ("docs/img/", b"", False)]),
        "7z": lambda path: subprocess.run(["7z", "a", "-tzip", "-bd", path, "docs", "top.txt"],
                                          cwd=src, check=True, stdout=subprocess.DEVNULL),
        "jar": lambda path: subprocess.run(["jar", "cfM", path, "docs", "top.txt"], cwd=src,
                                           check=True),
        "bsdtar": lambda path: subprocess.run(["bsdtar", "--format", "zip", "-cf", path, "docs",
                                               "top.txt"], cwd=src, check=True),
    }
    for archiver, make in archivers.items():
        path = os.path.join(work, "s.zip")
        make(path)
        with zipfile.ZipFile(path) as z:
            order = [i.filename for i in z.infolist()]
        want = {n: d for n, d in sources.items() if n in order}
        if not order[0].endswith("/"):
            failures.append(f"{archiver}: its first member {order[0]} is no folder")
        code, lines, err = tool.run("s.zip", "o\\")
        expect(f"{archiver} into o\\: exit status", code, 0)
        expect(f"{archiver} into o\\: printed", lines,
               ["o\\" + n.replace("/", "\\") for n in order] + [f"count {len(order)}"])
        expect(f"{archiver} into o\\: left", tree(os.path.join(work, "o")), want)
        clean(keep=("src",))
    return failures


if __name__ == "__main__":
    main()
