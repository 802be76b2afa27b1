#!/bin/sh
# kv_signupdate: a key pair whose secret half only its owner reads and that is never overwritten,
# and a signed folder listing every file but the list and its signature.
set -eu
sign=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/release/lib"
printf 'program' > "$work/release/Kavrel"
printf 'library' > "$work/release/lib/PortApi.so"
"$sign" --new-key "$work/secret.key" "$work/update.pub"
test "$(stat -c %a "$work/secret.key")" = 600 || { echo "secret key readable by others"; exit 1; }
if "$sign" --new-key "$work/secret.key" "$work/other.pub" 2>/dev/null; then echo "secret key overwritten"; exit 1; fi
"$sign" "$work/secret.key" "$work/release"
"$sign" "$work/secret.key" "$work/release" # a second run lists the same files, not its own list
test "$(sed -n 1p "$work/release/Update.manifest")" = "KVUPDATE 1" || { echo "no list header"; exit 1; }
test "$(sed -n '2,$p' "$work/release/Update.manifest" | cut -d' ' -f2,3)" = "7 Kavrel
7 lib/PortApi.so" || { echo "wrong files listed"; cat "$work/release/Update.manifest"; exit 1; }
test "$(tr -d '\n' < "$work/release/Update.manifest.sig" | wc -c)" = 128 || { echo "no signature"; exit 1; }
if "$sign" "$work/update.pub" "$work/release" 2>/dev/null; then echo "signed with the public key"; exit 1; fi
