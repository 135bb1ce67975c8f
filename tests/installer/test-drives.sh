#!/usr/bin/env bash
# Fills or empties the test drives of the Wine prefix of the test run (m: fixed, n: network,
# o: removable, p: CD-ROM; scripts/wine-env maps them) with small trees for the companion
# search. The links are made here, from outside: Wine makes none for Windows programs.
set -euo pipefail
prefix="${WINEPREFIX:?the Wine prefix of the test run}"
for letter in m n o p; do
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
# m: Wine lists APACHE.EXE first in the root, so it is not seen there.
files "$m" APACHE.EXE
files "$m/php4.3" PHP.EXE
files "$m/Programy/Office" Excel.exe WinWord.exe
mkdir -p "$m/Programy/Perl/PERL.EXE"
files "$m/Programy/mysql/bin" mysql.exe
ln -s .. "$m/Programy/petla"
ln -s "$o/Narzedzia" "$m/Programy/obce"
files "$m/Serwery/Apache" APACHE.EXE
# n: a second copy of Word, which m: wins.
files "$n" 0-start.txt
files "$n/Serwer/Office" WINWORD.EXE
files "$n/Serwer/php" PHP.EXE
files "$n/Serwer/Pliki" photoshp.exe
# Drives that are never listed.
files "$o" 0-start.txt
files "$o/Narzedzia" PRO.EXE WEBSTYLE.EXE
files "$p" 0-start.txt
files "$p/Grafika" GA_MAIN.EXE
