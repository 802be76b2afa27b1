#!/bin/sh
# kv_newset with a relative FILE, started from another folder: the file lies inside FOLDER.
set -eu
newset=$1
app=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder" "$work/elsewhere"
cp -r "$app/data" "$app/ShareDATA" "$work/folder/"
cp "$app/Default.ini.shipped" "$work/folder/"
cd "$work/elsewhere"
"$newset" ../folder 测试帐套 sets/shop.db
test -f "$work/folder/sets/shop.db" || { echo "not inside FOLDER"; exit 1; }
test ! -e "$work/elsewhere/sets" || { echo "written beside the working folder"; exit 1; }
