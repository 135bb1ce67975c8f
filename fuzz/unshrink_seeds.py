"""Writes the seed corpus of unshrink_fuzz: members shrunk by the test encoder, in the
target's own input layout (see unshrink_fuzz.cpp), and a few damaged ones.

Usage: unshrink_seeds.py SHRINK_ZIP OUTDIR
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib


def shrunk(tool, data, options=()):
    with tempfile.TemporaryDirectory() as work:
        plain, raw = os.path.join(work, "in"), os.path.join(work, "out")
        with open(plain, "wb") as f:
            f.write(data)
        subprocess.run([tool, *options, "--raw", raw, plain], check=True)
        with open(raw, "rb") as f:
            return f.read()


def member(flags, data, stream):
    return bytes([flags]) + struct.pack("<HI", len(data) & 0x3FFF, zlib.crc32(data)) + stream


def main():
    tool, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(106)
    words = b"okno plik folder the of and instalator skrypt <div> </div> ".split()
    text = b" ".join(rng.choice(words) for _ in range(900))[:4000]
    cases = {
        "empty": b"",
        "one": b"x",
        "run": b"a" * 3000,
        "text": text,
        "noise": rng.randbytes(2500),
        "blocks": text[:767] + text[:768],
    }
    seeds = {}
    for name, data in cases.items():
        seeds[name] = member(0, data, shrunk(tool, data))
        if len(data) > 1:
            seeds[f"{name}-cleared"] = member(0, data, shrunk(tool, data, ["--prune-at", "1,300,1200,2500"]))
    seeds["text-descriptor"] = member(1, text, shrunk(tool, text))
    damaged = bytearray(seeds["text-cleared"])
    damaged[200] ^= 0x5A
    seeds["text-damaged"] = bytes(damaged)
    seeds["text-short"] = seeds["text"][:-40]
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
