#!/bin/sh
# The back office reaches its login window without loading what only later windows and devices
# use: the multimedia, network, print and chart plugins with Qt Multimedia, Qt Network, Qt
# PrintSupport and Qt Charts, the print system's client library, Qt Serial Port, the server client,
# the spreadsheet, table-file and barcode libraries. (The cryptography library is opened on first
# use too, but the login window needs it: it reveals the account set's stored password to connect.)
set -eu
app=$1
newset=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$app/." "$work/"
"$newset" "$work" 演示帐套 demo demo >/dev/null
mkdir -m 700 "$work/runtime" # its own single-instance lock
XDG_RUNTIME_DIR="$work/runtime" KV_QUIT_AT_LOGIN=1 LD_DEBUG=libs "$work/Kavrel" 2>"$work/loaded.txt" || { echo "Kavrel did not reach its login window"; exit 1; }
grep -q "calling init: .*libQt6Widgets" "$work/loaded.txt" || { echo "no loader trace"; exit 1; }
if grep -E "calling init: .*(libQt6Multimedia|libQt6PrintSupport|kvmedia|kvnet|kvprint|kvchart|libQt6Network|libcups|libpulse|libQt6Charts|libQt6SerialPort|libpq|libxlsxwriter|libzip|libfreexl|libshp|libzint)" "$work/loaded.txt"; then
  echo "loaded before the login window"
  exit 1
fi
