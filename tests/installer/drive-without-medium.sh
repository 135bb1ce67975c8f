#!/usr/bin/env bash
# Makes or removes drive K: in the Wine prefix of the test run: a drive whose folder is
# C:\vorlek-bez-nosnika. A test removes that folder once its forms have listed the
# drives, so the drive is listed but has no medium.
set -euo pipefail
drive="${WINEPREFIX:?the Wine prefix of the test run}/dosdevices/k:"
case $1 in
  make) mkdir -p "$WINEPREFIX/drive_c/vorlek-bez-nosnika" && ln -sfn ../drive_c/vorlek-bez-nosnika "$drive" ;;
  remove) rm -f "$drive"; rm -rf "$WINEPREFIX/drive_c/vorlek-bez-nosnika" ;;
esac
