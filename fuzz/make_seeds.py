"""make_seeds.py CORPUS_ROOT

Adds to the seed inputs of make_seeds the ones that only another writer makes: archives
of Python's zipfile with deflated members (dynamic Huffman blocks with matches) for
zip_reader_fuzz, one written as a stream with data descriptors, and the deflate data of
those members for inflate_fuzz, in the input layout of fuzz/OneMember.h, with and without
a data descriptor, and a long run of zeros, as dense as deflate gets. Deterministic.
"""
import io
import os
import random
import struct
import sys
import zipfile

WORDS = ("okno plik folder edytor skrypt tabela wiersz znacznik obraz styl dokument "
         "the of and to in is for with on that by html body table div span").split()


def text(rng, size):
    out = []
    while sum(map(len, out)) < size:
        out.append(" ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 12))) + "\r\n")
    return "".join(out).encode()[:size]


class Unseekable(io.RawIOBase):
    """A sink zipfile cannot seek in, so that it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def member_seed(head, info, data):
    """One input in the layout of fuzz/OneMember.h: byte 0, the declared sizes, the CRC, the
    data; without a descriptor an end record follows, as in an archive."""
    tail = b"" if head & 8 else b"PK\5\6" + bytes(18)
    return struct.pack("<BIII", head, len(data), info.file_size, info.CRC) + data + tail


def member_data(archive):
    """The stored bytes of every member, found through its local header."""
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        for info in z.infolist():
            at = info.header_offset
            name_length, extra_length = struct.unpack_from("<HH", archive, at + 26)
            start = at + 30 + name_length + extra_length
            yield info, archive[start:start + info.compress_size]


def main():
    root = sys.argv[1]
    rng = random.Random(1951)
    files = {"a.txt": text(rng, 1500), "sub/b.html": text(rng, 900) * 2,
             "c.bin": bytes(rng.randrange(8) for _ in range(700))}
    archives = {}
    for level in (1, 9):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
            z.writestr(zipfile.ZipInfo("sub/", (2001, 2, 3, 4, 5, 6)), b"")
            for name, data in files.items():
                z.writestr(zipfile.ZipInfo(name, (2001, 2, 3, 4, 5, 6)), data,
                           zipfile.ZIP_DEFLATED, level)
        archives[f"zipfile-level{level}.zip"] = buffer.getvalue()
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, (2001, 2, 3, 4, 5, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            with z.open(info, "w") as f:
                f.write(data)
    archives["zipfile-streamed.zip"] = bytes(stream.data)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(zipfile.ZipInfo("zeros", (2001, 2, 3, 4, 5, 6)), bytes(4 << 20),
                   zipfile.ZIP_DEFLATED, 9)
    densest = buffer.getvalue()

    for name, archive in archives.items():
        write(os.path.join(root, "zip_reader_fuzz"), name, archive)
    inflate = os.path.join(root, "inflate_fuzz")
    for info, data in member_data(archives["zipfile-level9.zip"]):
        if info.compress_type == zipfile.ZIP_DEFLATED and data:
            stem = "zipfile-" + info.filename.replace("/", "-")
            write(inflate, stem, member_seed(0, info, data))
            write(inflate, stem + "-descriptor", member_seed(8, info, data))
    for info, data in member_data(densest):
        write(inflate, "zipfile-densest", member_seed(0, info, data))


if __name__ == "__main__":
    main()
