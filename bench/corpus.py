"""Writes the extraction benchmark's corpus, deterministically: a folder tree of mixed text
and binary files (about 290 MB), the same tree as a ZIP archive deflated at level 6 (about
100 MB) and as a stored one, folder entries first, and a small archive (about 10 MB) of the
same kinds for instruction counts.

Usage: corpus.py OUTDIR. Writes OUTDIR/deflate.zip, OUTDIR/stored.zip, OUTDIR/small.zip and
OUTDIR/corpus.txt (what each holds); the tree itself is not kept.
"""
import os
import random
import sys
import zipfile

TOTAL = 290 * 10**6
SMALL = 10 * 10**6
STAMP = (2005, 6, 7, 8, 9, 10)


def vocabulary(rng):
    syllables = [a + b for a in "bcdfghjklmnprstwz" for b in "aeiouy"] + ["sz", "cz", "rz", "ch"]
    words = {"".join(rng.choice(syllables) for _ in range(rng.randrange(1, 5))) for _ in range(6000)}
    words = sorted(words)
    rng.shuffle(words)
    weights = [1.0 / (i + 10) for i in range(len(words))]  # Zipf-like
    return words, weights


class Content:
    """File contents by kind. Text files are drawn from pools of paragraphs and lines, made
    once, so that 290 MB are written in seconds rather than minutes."""

    def __init__(self, seed):
        self.rng = rng = random.Random(seed)
        words, weights = vocabulary(rng)

        def paragraph():
            return " ".join(rng.choices(words, weights, k=rng.randrange(40, 160))).capitalize()

        def line():
            tag = rng.choice(["div", "span", "p", "td", "tr", "li", "a", "b"])
            text = " ".join(rng.choices(words, weights, k=rng.randrange(2, 12)))
            return (f'{"  " * rng.randrange(6)}<{tag} class="{rng.choice(words[:300])}" '
                    f'id="x{rng.randrange(100000)}">{text}</{tag}>\n')

        self.paragraphs = [paragraph() + ".\r\n\r\n" for _ in range(6000)]
        self.lines = [line() for _ in range(30000)]

    def _drawn(self, pool, average, size):
        parts = self.rng.choices(pool, k=size // average + 1)
        data = "".join(parts).encode()
        while len(data) < size:
            data += "".join(self.rng.choices(pool, k=100)).encode()
        return data[:size]

    def prose(self, size):
        return self._drawn(self.paragraphs, 600, size)

    def markup(self, size):
        return self._drawn(self.lines, 70, size)

    def noise(self, size):
        return self.rng.randbytes(size)  # compressed pictures and the like: stored blocks

    def samples(self, size):
        # Low-entropy binary: 16 symbols, as in simple bitmaps or sensor tables.
        table = bytes(self.rng.randrange(256) for _ in range(16)) * 16
        return self.rng.randbytes(size).translate(table)

    def records(self, size):
        rng = self.rng
        record = bytearray(rng.randbytes(rng.randrange(16, 200)))
        out = bytearray()
        while len(out) < size:
            for _ in range(rng.randrange(1, 4)):
                record[rng.randrange(len(record))] = rng.randrange(256)
            out += record
        return bytes(out[:size])


KINDS = [  # name, extension, share of the bytes
    ("prose", ".txt", 0.30),
    ("markup", ".html", 0.30),
    ("noise", ".jpg", 0.07),
    ("samples", ".bmp", 0.10),
    ("records", ".dat", 0.23),
]


def plan(rng, total, folders):
    """Files as (path, kind, size) until their sizes add up to total."""
    files, n = [], 0
    while n < total:
        r, kind = rng.random(), None
        for name, ext, share in KINDS:
            r -= share
            if r <= 0 or name == KINDS[-1][0]:
                kind, suffix = name, ext
                break
        size = min(int(rng.lognormvariate(10.5, 1.6)), 8 << 20, total - n)
        path = f"{rng.choice(folders)}/f{len(files):05d}{suffix}"
        files.append((path, kind, size))
        n += size
    return files


def tree(rng, count):
    folders = ["data"]
    while len(folders) < count:
        parent = rng.choice(folders)
        if parent.count("/") < 4:
            folders.append(f"{parent}/d{len(folders):03d}")
    return folders


def write_tree(root, seed, folder_count, total, content_seed):
    """Writes a random tree of the same kinds of files below root; returns the file paths."""
    rng = random.Random(seed)
    files = plan(rng, total, tree(rng, folder_count))
    content = Content(content_seed)
    for name, kind, size in files:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(getattr(content, kind)(size))
    return [name for name, _, _ in files]


def write(targets, folders, files, content):
    """Writes the same members into every (path, method, level) of targets."""
    zips = [zipfile.ZipFile(path, "w", method, compresslevel=level)
            for path, method, level in targets]
    for folder in folders:
        for z in zips:
            z.writestr(zipfile.ZipInfo(folder + "/", STAMP), b"")
    for name, kind, size in files:
        data = getattr(content, kind)(size)
        for z, (_, method, level) in zip(zips, targets):
            z.writestr(zipfile.ZipInfo(name, STAMP), data, compress_type=method,
                       compresslevel=level)
    for z in zips:
        z.close()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(290)
    folders = tree(rng, 120)
    files = plan(rng, TOTAL, folders)
    small = plan(random.Random(10), SMALL, folders[:10])
    write([(os.path.join(out, "deflate.zip"), zipfile.ZIP_DEFLATED, 6),
           (os.path.join(out, "stored.zip"), zipfile.ZIP_STORED, None)], folders, files, Content(1))
    write([(os.path.join(out, "small.zip"), zipfile.ZIP_DEFLATED, 6)], folders[:10], small,
          Content(2))
    with open(os.path.join(out, "corpus.txt"), "w") as f:
        for name in ("deflate.zip", "stored.zip", "small.zip"):
            with zipfile.ZipFile(os.path.join(out, name)) as z:
                infos = z.infolist()
                plain = sum(i.file_size for i in infos)
                packed = os.path.getsize(os.path.join(out, name))
                f.write(f"{name} {len(infos)} members {plain} bytes {packed} archive bytes\n")


if __name__ == "__main__":
    main()
