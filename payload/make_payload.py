#!/usr/bin/env python3
"""Packs the installer's payload: the editor's product tree as one ZIP archive.

The editor itself comes from outside; what we ship in its place is a stand-in program
(Vorlek.exe, built by us), the uninstaller once it is built, and the editor's data files,
generated here from fixed seeds so that every build packs the same bytes.

The archive lists every folder as an entry of its own ahead of the members inside it (the
installer unpacks by a relative archive name, so each folder must exist before anything goes
into it), files are deflated, times are DOS times.

Besides the archive it writes a manifest, one member a line: name, DOS time as
YYYY-MM-DD HH:MM:SS, size and CRC-32 (hex), tab-separated, in directory order; and, with
--tree, the tree itself, so tests can compare what was installed byte for byte.
"""

import argparse
import os
import random
import shutil
import sys
import zipfile
import zlib

# Without the uninstaller the archive holds one member less.
FOLDERS = 11
LONGEST_NAME = 28
MEMBERS_WITH_UNINSTALLER = 142

BASE_TIME = (2003, 6, 14, 10, 0, 0)

WORDS = (
    "edytor strona znacznik plik skrypt funkcja zmienna tabela kolumna formularz pole "
    "przycisk obrazek ramka akapit nagłówek lista odnośnik kolor czcionka styl szablon "
    "katalog serwer baza zapytanie wynik wartość parametr tekst kod podgląd pomoc okno "
    "menu pasek narzędzie składnia podświetlenie wcięcie komentarz warunek pętla tablica"
).split()


def text_block(rng, paragraphs, width=72):
    out = []
    for _ in range(paragraphs):
        words = [rng.choice(WORDS) for _ in range(rng.randint(25, 70))]
        words[0] = words[0].capitalize()
        line, lines = "", []
        for w in words:
            if len(line) + len(w) + 1 > width:
                lines.append(line)
                line = w
            else:
                line = f"{line} {w}" if line else w
        lines.append(line + ".")
        out.append("\r\n".join(lines))
    return "\r\n\r\n".join(out) + "\r\n"


def cp1250(text):
    return text.encode("cp1250")


def html_page(rng, title, paragraphs):
    body = "".join(f"<p>{p}</p>\r\n" for p in text_block(rng, paragraphs).split("\r\n\r\n"))
    return cp1250(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
        "<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n"
        f"<title>{title}</title>\r\n</head>\r\n<body>\r\n<h1>{title}</h1>\r\n{body}"
        "</body>\r\n</html>\r\n")


def php_template(rng, title):
    lines = [f"<?php\r\n// {title}\r\n"]
    for i in range(rng.randint(4, 12)):
        var = rng.choice(WORDS).replace("ś", "s").replace("ł", "l")
        lines.append(f"${var}{i} = \"{rng.choice(WORDS)}\";\r\n")
    lines.append("?>\r\n")
    return cp1250("".join(lines)) + html_page(rng, title, rng.randint(1, 3))


def script(rng, comment, keyword):
    lines = [f"{comment} {rng.choice(WORDS)} {rng.choice(WORDS)}"]
    for i in range(rng.randint(8, 40)):
        lines.append(f"{keyword} {rng.choice(WORDS)}{i}() {{ return {rng.randint(0, 999)}; }}")
    return cp1250("\r\n".join(lines) + "\r\n")


def word_list(rng, count):
    picked = sorted({f"{rng.choice(WORDS)}{rng.randint(0, 99)}" for _ in range(count)})
    return cp1250("\r\n".join(picked) + "\r\n")


def syntax_file(rng, language, keywords):
    lines = [f"[{language}]", "Kolor=" + str(rng.randint(0, 0xFFFFFF)), "[Slowa]"]
    lines += keywords
    lines += ["[Komentarze]", "//", "/* */"]
    return cp1250("\r\n".join(lines) + "\r\n")


def bitmap(rng, width, height):
    """A 24-bit BMP with a seeded gradient."""
    row = (width * 3 + 3) & ~3
    r0, g0, b0 = rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(((b0 + 4 * x) & 255, (g0 + 4 * y) & 255, (r0 + 2 * (x + y)) & 255))
        pixels += line + bytes(row - len(line))
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4)
    info += len(pixels).to_bytes(4, "little") + bytes(16)
    return header + info + bytes(pixels)


def dictionary(rng):
    """The Polish spelling dictionary: a sorted word list behind a small header."""
    stems = sorted({"".join(rng.choice("aąbcćdeęfghijklłmnńoóprsśtuwyzźż")
                            for _ in range(rng.randint(3, 11))) for _ in range(6000)})
    return cp1250("VORLEK-SLOWNIK 2.5\r\npl\r\n" + "\r\n".join(stems) + "\r\n")


def product_files():
    """(name, bytes) of every product file but the two programs, in packing order."""
    rng = random.Random(2503)
    files = [
        ("Czytaj.txt", cp1250("Vorlek v2.5\r\n===========\r\n\r\n" + text_block(rng, 4))),
        ("Licencja.txt", cp1250("Licencja\r\n========\r\n\r\n"
                                "Program można dowolnie kopiować i przekazywać dalej.\r\n"
                                "Nie wolno pobierać za niego żadnych opłat.\r\n")),
        ("Zmiany.txt", cp1250("Historia zmian\r\n==============\r\n\r\n" + text_block(rng, 6))),
        ("Data/data-pl.dat", dictionary(rng)),
    ]
    for name in ("tagi-html", "atrybuty-html", "funkcje-php", "funkcje-js", "obiekty-js",
                 "wlasciwosci-css", "polecenia-mysql", "encje-html", "kolory-html",
                 "podpowiedzi-php", "podpowiedzi-js", "podpowiedzi-htm"):
        files.append((f"Data/{name}.dat", word_list(rng, rng.randint(80, 400))))
    languages = {
        "html": ["html", "head", "body", "table", "div", "span", "form", "input"],
        "php": ["function", "echo", "if", "else", "while", "foreach", "class", "return"],
        "js": ["function", "var", "if", "else", "for", "return", "new", "document"],
        "css": ["color", "background", "margin", "padding", "border", "font", "width"],
        "sql": ["SELECT", "FROM", "WHERE", "INSERT", "UPDATE", "DELETE", "JOIN"],
        "perl": ["sub", "my", "print", "if", "elsif", "foreach", "return"],
        "xml": ["xml", "version", "encoding", "DOCTYPE"],
        "ini": ["[", "]", "="],
    }
    for lang, keywords in languages.items():
        files.append((f"Skladnia/{lang}.skl", syntax_file(rng, lang.upper(), keywords)))
    files.append(("Skladnia/kolory.ini", syntax_file(rng, "SCHEMATY", ["Klasyczny"])))
    html_templates = ("pusta", "prosta", "ramki", "tabela", "galeria", "cennik", "kontakt",
                      "menu-lewe", "menu-gora", "kolumny-2", "kolumny-3", "artykul", "goscie")
    for t in html_templates:
        files.append((f"Szablony/HTML/{t}.htm", html_page(rng, t, rng.randint(1, 4))))
    files.append(("Szablony/HTML/logo-firmy.htm", html_page(rng, "logo", 2)))
    php_templates = ("pusty", "formularz", "logowanie", "licznik", "sonda", "goscie",
                     "mysql-baza", "sesja", "upload", "szukaj", "kalendarz", "newsy")
    for t in php_templates:
        files.append((f"Szablony/PHP/{t}.php", php_template(rng, t)))
    files.append(("Szablony/PHP/mysql-lista.php", php_template(rng, "stronicowanie")))
    help_pages = ("index", "spis", "instalacja", "pierwsze-kroki", "menu-plik", "menu-edycja",
                  "menu-widok", "menu-narzedzia", "menu-pomoc", "klawisze", "szablony",
                  "podpowiedzi", "podglad", "skladnia", "konfiguracja", "serwer", "php",
                  "javascript", "css", "mysql", "perl", "slownik", "licencja", "autor")
    for p in help_pages:
        files.append((f"Pomoc/{p}.htm", html_page(rng, p, rng.randint(2, 6))))
    files.append(("Pomoc/styl.css", cp1250("body { font-family: Verdana; font-size: 10pt }\r\n"
                                           "h1 { color: navy }\r\n")))
    for i, p in enumerate(("okno", "pasek", "opcje", "podglad", "szablony",
                           "skladnia", "serwer", "slownik", "hinty")):
        files.append((f"Pomoc/obrazki/{p}.bmp", bitmap(rng, 32 + 8 * i, 24 + 4 * i)))
    for name in ("okno", "data", "formularz", "menu", "obrazki", "ciasteczka", "zegar",
                 "kalkulator", "status", "banner", "walidacja", "ramki", "popup",
                 "przewijanie", "drzewo-menu"):
        files.append((f"Skrypty/JS/{name}.js", script(rng, "//", "function")))
    for name in ("licznik", "poczta", "ankieta", "forum", "statystyki"):
        files.append((f"Skrypty/{name}.pl", script(rng, "#", "sub")))
    for name in ("licznik", "poczta", "ankieta"):
        files.append((f"Skrypty/{name}.php", script(rng, "//", "function")))
    for i, name in enumerate(("nowy", "otworz", "zapisz", "drukuj", "wytnij", "kopiuj",
                              "wklej", "cofnij", "znajdz", "tabela", "obrazek", "odnosnik",
                              "podglad", "pomoc")):
        files.append((f"Ikony/{name}.bmp", bitmap(rng, 16, 16 + (i % 3) * 8)))
    for name in ("witaj", "tabele", "formularze", "ramki", "style"):
        files.append((f"Przyklady/{name}.htm", html_page(rng, name, rng.randint(1, 3))))
    for name in ("mysql",):
        files.append((f"Przyklady/{name}.php", php_template(rng, name)))
    return files


def member_order(files):
    """Folder entries ahead of their contents: a folder entry just before its first member."""
    seen, order = set(), []
    for name, data in files:
        parts = name.split("/")[:-1]
        for depth in range(1, len(parts) + 1):
            folder = "/".join(parts[:depth]) + "/"
            if folder not in seen:
                seen.add(folder)
                order.append((folder, None))
        order.append((name, data))
    return order


def dos_time(index):
    """A fixed, varied time for each member; DOS times have 2-second steps."""
    y, mo, d, h, mi, s = BASE_TIME
    minutes = index * 7
    return (y, mo, d + (index % 10), h + (minutes // 60) % 12, minutes % 60, (index * 6) % 60)


def pack(members, out_zip):
    with zipfile.ZipFile(out_zip, "w") as z:
        for i, (name, data) in enumerate(members):
            info = zipfile.ZipInfo(name, date_time=dos_time(i))
            info.create_system = 0  # MS-DOS attributes
            if data is None:
                info.compress_type = zipfile.ZIP_STORED
                info.external_attr = 0x10
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0x20
                z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vorlek", required=True, help="the stand-in program")
    ap.add_argument("--uninstall", help="the uninstaller, once it is built")
    ap.add_argument("--out", required=True)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--tree", help="also write the product tree here")
    args = ap.parse_args()

    with open(args.vorlek, "rb") as f:
        programs = [("Vorlek.exe", f.read())]
    if args.uninstall:
        with open(args.uninstall, "rb") as f:
            programs.append(("Uninstall.exe", f.read()))
    members = member_order(programs + product_files())

    expected = MEMBERS_WITH_UNINSTALLER - (0 if args.uninstall else 1)
    folders = sum(1 for _, data in members if data is None)
    longest = max(len(name) for name, _ in members)
    if (len(members), folders, longest) != (expected, FOLDERS, LONGEST_NAME):
        sys.exit(f"payload: {len(members)} members, {folders} folders, longest name {longest}; "
                 f"expected {expected}, {FOLDERS}, {LONGEST_NAME}")

    pack(members, args.out)
    with open(args.manifest, "w", newline="\n") as m:
        for i, (name, data) in enumerate(members):
            data = data or b""
            stamp = "%04d-%02d-%02d %02d:%02d:%02d" % dos_time(i)
            m.write(f"{name}\t{stamp}\t{len(data)}\t{zlib.crc32(data):08x}\n")
    if args.tree:
        shutil.rmtree(args.tree, ignore_errors=True)
        os.makedirs(args.tree)
        for name, data in members:
            path = os.path.join(args.tree, *name.rstrip("/").split("/"))
            if data is None:
                os.makedirs(path, exist_ok=True)
            else:
                with open(path, "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main()
