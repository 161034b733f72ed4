#!/bin/sh
# Fails when a Windows DLL imports a mingw runtime DLL (libstdc++, libgcc, libwinpthread):
#   check-imports.sh OBJDUMP LIBRARY.dll
set -eu
objdump=${1:?usage: check-imports.sh OBJDUMP LIBRARY.dll}
library=${2:?usage: check-imports.sh OBJDUMP LIBRARY.dll}
imports=$("$objdump" -p "$library" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [ -z "$imports" ]; then
  echo "no imports read from $library"
  exit 1
fi
echo "$library imports:" $imports
if echo "$imports" | grep -qiE '^(libstdc|libgcc|libwinpthread)'; then
  exit 1
fi
