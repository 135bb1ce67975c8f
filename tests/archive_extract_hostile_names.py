"""archive_extract on members whose names would leave the target folder or reach a device.
A ":" names a drive ("D:", "C:..") that moves the folder walk elsewhere, or a file's stream
("f.txt:s"); a component that Windows opens as a device ("COM1", "nul.txt", "CONOUT$", in
any folder) would send the member's bytes to a serial port, a printer or the console, or
throw them away. Whole-archive extraction passes such members over unrecorded; the member
extraction on its own refuses them with 2. Either way nothing appears outside the target or
reaches a device, and the member beside them still unpacks. The printed results are the
same on every host.

Usage: archive_extract_hostile_names.py ARCHIVE_EXTRACT [RUNNER...]
With a RUNNER (Wine) the tool is the Windows build: the work folder lies on the prefix's
C: drive, and for the run the prefix's D: drive is mapped to a scratch folder and its serial
and printer devices to scratch files, so that a member that reaches another drive or a
device shows there; the links are put back afterwards. The tool's console is a pseudo
terminal, on which anything written to CONOUT$ shows.
"""
import contextlib
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import zipfile

BESIDE = "ok.txt"
CONTENT = b"must not be written\n"
HOSTILE = [
    "p/C:../C:../ESCAPED/f.txt",  # two steps up from the target through drive C's folder
    "b/D:/x/f.txt",  # the walk moves to drive D
    "f.txt:s",  # a stream of the file f.txt
    "D:/root.txt",
    "D:rel.txt",
    "q/D:/y/",  # folders
    "C:../up/",
    "s/C:..\\v.txt",  # a "\" stored in the name
    # Devices, in any case, with any extension, spaces before the "." ignored.
    "COM1",
    "AUX.txt",
    "sub/COM1",
    "NUL",
    "nul.txt",
    "CONOUT$",
    "conout$.txt",
    "CONIN$",
    "PRN",
    "lpt1.log",
    "Com9 .txt",
    "nul  ",
    "COM3.tar.gz",
    "LPT1/x.txt",  # a folder on the way
    "a/nul/b.txt",
    "CON/",  # folders
    "sub/AUX/",
    "COM0",  # files to Wine, reserved by Windows
    "LPT0.txt",
]
# What a member could reach besides files; each is mapped to a scratch file for the run.
DEVICES = [f"com{n}" for n in range(1, 10)] + [f"lpt{n}" for n in range(1, 10)] + ["aux", "prn"]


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
        z.writestr(info, b"" if hostile.endswith("/") else CONTENT)
        z.writestr(zipfile.ZipInfo(BESIDE, (2001, 2, 3, 4, 5, 6)), b"beside\n")


class DeviceLinks:
    """The prefix's device links pointed at empty scratch files, and put back as they were."""

    def __init__(self, dosdevices, folder):
        self.links = {name: os.path.join(dosdevices, name) for name in DEVICES}
        self.files = {name: os.path.join(folder, name) for name in DEVICES}
        self.saved = {}  # the links' earlier targets, None where there was none

    def __enter__(self):
        try:
            for name, link in self.links.items():
                self.saved[name] = os.readlink(link) if os.path.lexists(link) else None
                open(self.files[name], "wb").close()
                if self.saved[name] is not None:
                    os.remove(link)
                os.symlink(self.files[name], link)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for name, target in self.saved.items():
            link = self.links[name]
            if os.path.lexists(link):
                os.remove(link)
            if target is not None:
                os.symlink(target, link)

    def written(self):
        return {name: os.path.getsize(path) for name, path in self.files.items()
                if os.path.getsize(path)}

    def empty(self):
        for path in self.files.values():
            open(path, "wb").close()


def remove_all_but(root, keep):
    for name in os.listdir(root):
        if name in keep:
            continue
        path = os.path.join(root, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def main():
    tool, runner = os.path.abspath(sys.argv[1]), sys.argv[2:]
    failures = []
    with contextlib.ExitStack() as stack:
        scratch = stack.enter_context(tempfile.TemporaryDirectory())
        drive_d = os.path.join(scratch, "drive-d")
        os.mkdir(drive_d)
        devices = None
        if runner:
            prefix = os.environ.get("WINEPREFIX")
            if not prefix or not os.path.isdir(os.path.join(prefix, "drive_c")):
                sys.exit("WINEPREFIX does not name the test run's Wine prefix")
            link = os.path.join(prefix, "dosdevices", "d:")
            if os.path.lexists(link):
                sys.exit(f"{link} exists already; this test maps drive D: itself")
            work = tempfile.mkdtemp(prefix="vorlek-colon-", dir=os.path.join(prefix, "drive_c"))
            stack.callback(shutil.rmtree, work, ignore_errors=True)
            os.symlink(drive_d, link)
            stack.callback(os.remove, link)
            os.mkdir(os.path.join(scratch, "devices"))
            devices = stack.enter_context(DeviceLinks(os.path.join(prefix, "dosdevices"),
                                                      os.path.join(scratch, "devices")))
        else:
            work = os.path.join(scratch, "work")
            os.mkdir(work)
        console, terminal = pty.openpty()
        stack.callback(os.close, console)
        stack.callback(os.close, terminal)

        def run(*args):
            """Exit code, printed lines, and what reached the console (stderr included)."""
            done = subprocess.run(runner + list(args), cwd=work, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=terminal, timeout=120)
            shown = b""
            while select.select([console], [], [], 0.2 if runner else 0)[0]:  # Wine's console
                shown += os.read(console, 65536)
            lines = [line.decode("latin-1") for line in done.stdout.splitlines()]
            return done.returncode, lines, shown

        if runner:  # the mappings work: what reaches D:, a device or CONOUT$ shows
            make_archive(os.path.join(work, "control.zip"), "control.txt")
            code, _, shown = run(tool, "control.zip", "D:\\control\\")
            if code != 0 or not os.path.isfile(os.path.join(drive_d, "control", BESIDE)):
                sys.exit(f"drive D: is not mapped to {drive_d}: exit {code} {shown!r}")
            shutil.rmtree(os.path.join(drive_d, "control"))
            os.remove(os.path.join(work, "control.zip"))
            echoes = " & ".join(f"echo probe>{name}" for name in DEVICES + ["CONOUT$"])
            code, _, shown = run("cmd", "/c", echoes)
            missed = sorted(set(DEVICES) - set(devices.written()))
            if code != 0 or missed or b"probe" not in shown:
                sys.exit(f"devices not mapped to scratch files: exit {code}, {missed} missed"
                         f" the probe, the console showed {shown!r}")
            devices.empty()

        for hostile in HOSTILE:
            stored = hostile.replace("/", "\\")
            make_archive(os.path.join(work, "h.zip"), hostile)
            for mode, expected in (
                    ([], ["t\\" + BESIDE, "count 1"]),
                    (["--results"], [f"2\t{stored}", f"0\t{BESIDE}"])):
                what = f"{hostile!r} {' '.join(mode) or 'whole archive'}"
                code, lines, shown = run(tool, *mode, "h.zip", "t\\")
                if code != 0:
                    failures.append(f"{what}: exit {code} {shown!r}")
                if lines != expected:
                    failures.append(f"{what}: printed {lines}, expected {expected}")
                if CONTENT.strip() in re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown):
                    failures.append(f"{what}: the member was written to the console")
                made = snapshot(work) - {"h.zip", "t/", "t/" + BESIDE}
                outside = sorted(p for p in made if not p.startswith("t/"))
                inside = sorted(p for p in made if p.startswith("t/"))
                if outside:
                    failures.append(f"{what}: made {outside} outside the target")
                if inside:
                    failures.append(f"{what}: made {inside} in the target")
                if snapshot(drive_d):
                    failures.append(f"{what}: made {sorted(snapshot(drive_d))} on drive D:")
                if devices and devices.written():
                    failures.append(f"{what}: wrote to the devices {devices.written()}")
                    devices.empty()
                try:
                    with open(os.path.join(work, "t", BESIDE), "rb") as f:
                        if f.read() != b"beside\n":
                            failures.append(f"{what}: {BESIDE} differs")
                except OSError as e:
                    failures.append(f"{what}: {BESIDE} not unpacked: {e}")
                remove_all_but(work, {"h.zip"})
                remove_all_but(drive_d, set())
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(HOSTILE)} hostile names: nothing outside the target, nothing on a device")


if __name__ == "__main__":
    main()
