#!/usr/bin/env bash
# Fills or empties the test drives of the Wine prefix of the test run (d: fixed, e: network,
# f: removable, g: CD-ROM; scripts/wine-env maps them) with small trees for the companion
# search. The links are made here, from outside: Wine makes none for Windows programs.
set -euo pipefail
prefix="${WINEPREFIX:?the Wine prefix of the test run}"
for letter in d e f g; do
  folder=$(readlink "$prefix/dosdevices/$letter:") && [[ -d $folder ]] ||
    { echo "test-drives: no drive $letter: in $prefix (scripts/test maps it)" >&2; exit 1; }
  find "$folder" -mindepth 1 -delete
  declare "$letter=$folder"
done
[[ $1 == remove ]] && exit 0

files() {  # folder, file names: empty files, with their folders
  local folder=$1; shift
  mkdir -p "$folder"
  for name in "$@"; do : >"$folder/$name"; done
}
# d: Wine lists APACHE.EXE first in the root, so it is not seen there.
files "$d" APACHE.EXE
files "$d/php4.3" PHP.EXE
files "$d/Programy/Office" Excel.exe WinWord.exe
mkdir -p "$d/Programy/Perl/PERL.EXE"
files "$d/Programy/mysql/bin" mysql.exe
ln -s .. "$d/Programy/petla"
ln -s "$f/Narzedzia" "$d/Programy/obce"
files "$d/Serwery/Apache" APACHE.EXE
# e: a second copy of Word, which d: wins.
files "$e" 0-start.txt
files "$e/Serwer/Office" WINWORD.EXE
files "$e/Serwer/php" PHP.EXE
files "$e/Serwer/Pliki" photoshp.exe
# Drives that are never listed.
files "$f" 0-start.txt
files "$f/Narzedzia" PRO.EXE WEBSTYLE.EXE
files "$g" 0-start.txt
files "$g/Grafika" GA_MAIN.EXE
