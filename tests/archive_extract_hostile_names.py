"""archive_extract on members whose names would leave the target folder through a ":": a
drive ("D:", "C:..") that moves the folder walk elsewhere, or a file's stream ("f.txt:s").
Whole-archive extraction passes them over unrecorded; the member extraction on its own
refuses them with 2. Either way nothing appears outside the target, and the member beside
them still unpacks. The printed results are the same on every host.

Usage: archive_extract_hostile_names.py ARCHIVE_EXTRACT [RUNNER...]
With a RUNNER (Wine) the tool is the Windows build: the work folder lies on the prefix's
C: drive and the prefix's D: drive is mapped to a scratch folder for the run, so that a
member that reaches another drive shows there.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

BESIDE = "ok.txt"
HOSTILE = [
    "p/C:../C:../ESCAPED/f.txt",  # two steps up from the target through drive C's folder
    "b/D:/x/f.txt",  # the walk moves to drive D
    "f.txt:s",  # a stream of the file f.txt
    "D:/root.txt",
    "D:rel.txt",
    "q/D:/y/",  # folders
    "C:../up/",
    "s/C:..\\v.txt",  # a "\" stored in the name
]


def snapshot(root):
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs:
            found.add(os.path.relpath(os.path.join(folder, name), root) + "/")
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def make_archive(path, hostile):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        info = zipfile.ZipInfo(hostile, (2001, 2, 3, 4, 5, 6))
        z.writestr(info, b"" if hostile.endswith("/") else b"must not be written\n")
        z.writestr(zipfile.ZipInfo(BESIDE, (2001, 2, 3, 4, 5, 6)), b"beside\n")


def main():
    tool, runner = os.path.abspath(sys.argv[1]), sys.argv[2:]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        drive_d = os.path.join(scratch, "drive-d")
        os.mkdir(drive_d)
        link = None
        if runner:
            prefix = os.environ.get("WINEPREFIX")
            if not prefix or not os.path.isdir(os.path.join(prefix, "drive_c")):
                sys.exit("WINEPREFIX does not name the test run's Wine prefix")
            link = os.path.join(prefix, "dosdevices", "d:")
            if os.path.lexists(link):
                sys.exit(f"{link} exists already; this test maps drive D: itself")
            work = tempfile.mkdtemp(prefix="vorlek-colon-", dir=os.path.join(prefix, "drive_c"))
            os.symlink(drive_d, link)
        else:
            work = os.path.join(scratch, "work")
            os.mkdir(work)
        try:
            def run(*args):
                done = subprocess.run(runner + [tool, *args], cwd=work, capture_output=True,
                                      timeout=120)
                lines = [line.decode("latin-1") for line in done.stdout.splitlines()]
                return done.returncode, lines, done.stderr.decode("latin-1")

            if runner:  # the mapping works: a member unpacked onto D: shows in its folder
                make_archive(os.path.join(work, "control.zip"), "control.txt")
                code, _, err = run("control.zip", "D:\\control\\")
                if code != 0 or not os.path.isfile(os.path.join(drive_d, "control", BESIDE)):
                    sys.exit(f"drive D: is not mapped to {drive_d}: exit {code} {err}")
                shutil.rmtree(os.path.join(drive_d, "control"))
                os.remove(os.path.join(work, "control.zip"))

            for hostile in HOSTILE:
                stored = hostile.replace("/", "\\")
                make_archive(os.path.join(work, "h.zip"), hostile)
                for mode, expected in (
                        ([], ["t\\" + BESIDE, "count 1"]),
                        (["--results"], [f"2\t{stored}", f"0\t{BESIDE}"])):
                    what = f"{hostile!r} {' '.join(mode) or 'whole archive'}"
                    code, lines, err = run(*mode, "h.zip", "t\\")
                    if code != 0:
                        failures.append(f"{what}: exit {code} {err}")
                    if lines != expected:
                        failures.append(f"{what}: printed {lines}, expected {expected}")
                    made = snapshot(work) - {"h.zip", "t/", "t/" + BESIDE}
                    outside = sorted(p for p in made if not p.startswith("t/"))
                    inside = sorted(p for p in made if p.startswith("t/"))
                    if outside:
                        failures.append(f"{what}: made {outside} outside the target")
                    if inside:
                        failures.append(f"{what}: made {inside} in the target")
                    if snapshot(drive_d):
                        failures.append(f"{what}: made {sorted(snapshot(drive_d))} on drive D:")
                    with open(os.path.join(work, "t", BESIDE), "rb") as f:
                        if f.read() != b"beside\n":
                            failures.append(f"{what}: {BESIDE} differs")
                    for path in (os.path.join(work, "t"), drive_d):
                        shutil.rmtree(path, ignore_errors=True)
                    for name in snapshot(work) - {"h.zip"}:
                        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
                    os.makedirs(drive_d, exist_ok=True)
        finally:
            if link:
                os.remove(link)
                shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(HOSTILE)} hostile names: nothing outside the target")


if __name__ == "__main__":
    main()
