#!/usr/bin/env bash
# Makes or removes C:\vorlek-pelny in the Wine prefix of the test run: a file system of its
# own, 4 MiB large, which a test fills all but a little, as a full drive. Where the run may
# not mount one the folder is a plain one, and the tests that need the room skip.
set -uo pipefail
folder="${WINEPREFIX:?the Wine prefix of the test run}/drive_c/vorlek-pelny"
case $1 in
  make)
    mkdir -p "$folder"
    mountpoint -q "$folder" || mount -t tmpfs -o size=4m,mode=1777 vorlek-pelny "$folder" 2>/dev/null ||
      echo "full-drive.sh: no small file system at $folder (mount refused)" >&2
    exit 0 ;;
  remove)
    mountpoint -q "$folder" && umount "$folder"
    rm -rf "$folder"
    exit 0 ;;
esac
