#!/usr/bin/env bash
# Makes or removes C:\vorlek-tylko-odczyt in the Wine prefix of the test run: a folder whose
# Unix permissions refuse new files (the test run drops the rights that override them).
set -euo pipefail
folder="${WINEPREFIX:?the Wine prefix of the test run}/drive_c/vorlek-tylko-odczyt"
case $1 in
  make) mkdir -p "$folder" && chmod 555 "$folder" ;;
  remove) [[ -d $folder ]] && chmod 755 "$folder" && rm -rf "$folder" || true ;;
esac
