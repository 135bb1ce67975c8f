"""archive_extract on an archive of 70,000 members made by Python's zipfile, which then
defers the end record's count to a Zip64 end record (the end record counts 0xFFFF) while
every size and offset fits in 32 bits; and on the same archive with its Zip64 records taken
out and the count wrapped at 65,536, as writers without Zip64 leave it. Every member comes
out of both. A count one off in either record unpacks nothing and ends with exit status 1."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

tool = sys.argv[1]
MEMBERS = 70000
FOLDERS = 7  # each listed ahead of its files

names = []
contents = {}
for f in range(FOLDERS):
    names.append(f"d{f}/")
for i in range(MEMBERS - FOLDERS):
    name = f"d{i % FOLDERS}/{i:05d}.txt"
    names.append(name)
    contents[name] = f"member {i}\n".encode() * (1 + i % 3)


def le(value, width):
    return value.to_bytes(width, "little")


def run(work, archive, target):
    return subprocess.run([tool, archive, target + "\\"], cwd=work, capture_output=True)


failures = []
with tempfile.TemporaryDirectory() as work:
    path = os.path.join(work, "many.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in names:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, contents[name])
    with open(path, "rb") as f:
        zip64 = f.read()

    # The shape the test stands for: a Zip64 end record and its locator right before an end
    # record that counts 0xFFFF.
    end = zip64.rindex(b"PK\5\6")
    locator = end - 20
    record = int.from_bytes(zip64[locator + 8:locator + 16], "little")
    directory = int.from_bytes(zip64[end + 16:end + 20], "little")
    if (zip64[locator:locator + 4] != b"PK\6\7" or zip64[record:record + 4] != b"PK\6\6"
            or zip64[end + 10:end + 12] != le(0xFFFF, 2)
            or int.from_bytes(zip64[record + 32:record + 40], "little") != MEMBERS
            or directory == 0xFFFFFFFF):
        sys.exit("zipfile did not write a Zip64 end record counting the members")

    # The Zip64 records taken out, the counts wrapped; the directory stands where it stood.
    wrapped_end = zip64[end:end + 8] + le(MEMBERS % 65536, 2) * 2 + zip64[end + 12:]
    wrapped = zip64[:record] + wrapped_end
    archives = {"zip64.zip": zip64, "wrapped.zip": wrapped}
    for name, data in archives.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)

    for name in archives:
        target = name[:-4]
        result = run(work, name, target)
        lines = result.stdout.splitlines()
        if result.returncode != 0 or not lines or lines[-1] != f"count {MEMBERS}".encode():
            failures.append(f"{name}: exit {result.returncode}, "
                            f"last line {lines[-1:]!r}, {result.stderr[-300:]!r}")
            continue
        expected = [(target + "\\" + n.replace("/", "\\")).encode() for n in names]
        if lines[:-1] != expected:
            failures.append(f"{name}: the recorded paths differ from the directory's")
        wrong = [n for n, data in contents.items()
                 if open(os.path.join(work, target, n), "rb").read() != data]
        if wrong:
            failures.append(f"{name}: {len(wrong)} members differ, the first {wrong[0]}")
        shutil.rmtree(os.path.join(work, target))

    # One entry more counted than listed, in the record that counts: nothing is unpacked.
    zip64_off = zip64[:record + 32] + le(MEMBERS + 1, 8) + zip64[record + 40:]
    wrapped_off = zip64[:record] + wrapped_end[:10] + le(MEMBERS % 65536 + 1, 2) + wrapped_end[12:]
    for name, data in {"zip64-off.zip": zip64_off, "wrapped-off.zip": wrapped_off}.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        target = name[:-4]
        result = run(work, name, target)
        left = os.listdir(os.path.join(work, target))
        if result.returncode != 1 or result.stdout or b"damaged" not in result.stderr or left:
            failures.append(f"{name}: exit {result.returncode}, printed "
                            f"{result.stdout[:200]!r} {result.stderr!r}, left {len(left)} entries")

if failures:
    sys.exit("\n".join(failures))
print(f"archive_extract unpacks all {MEMBERS} members, by a Zip64 count and by a wrapped one")
