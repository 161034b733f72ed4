#!/usr/bin/env bash
# Fails when a Windows program or DLL under FOLDER imports a mingw runtime DLL (libstdc++,
# libgcc, libwinpthread): everything is linked with the C and C++ runtimes inside.
#   check-static-runtime.sh FOLDER
set -euo pipefail
folder=${1:?usage: check-static-runtime.sh FOLDER}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
count=0
bad=0
while IFS= read -r -d '' file; do
  count=$((count + 1))
  dlls=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if grep -qiE '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$dlls"; then
    echo "$file imports: $(tr '\n' ' ' <<<"$dlls")"
    bad=$((bad + 1))
  fi
done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -not -path '*/CMakeFiles/*' -print0)
if [ $count = 0 ]; then
  echo "no programs under $folder"
  exit 1
fi
echo "$count programs and DLLs checked, $bad import a mingw runtime DLL"
[ $bad = 0 ]
