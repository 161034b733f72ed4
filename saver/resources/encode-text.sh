#!/bin/sh
# encode-text.sh IN OUT: a UTF-8 text with LF line ends becomes the Windows-1251 text with
# CR LF line ends that the program's text resources hold.
set -e
sed 's/$/\r/' "$1" | iconv -f UTF-8 -t CP1251 > "$2.tmp"
mv "$2.tmp" "$2"
