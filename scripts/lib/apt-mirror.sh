#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt sources already use (the first non-security Debian entry), so
# that scripts fetching from Debian never carry a mirror address of their own. Exits 1 when none is found.
set -euo pipefail
shopt -s nullglob

# deb822 stanzas are separated by blank lines and by the end of each file.
deb822=(/etc/apt/sources.list.d/*.sources)
mirror=""
if [ ${#deb822[@]} -gt 0 ]; then
  mirror=$(awk '
    function flush() { if (!done && uri ~ /debian/ && suites !~ /-security/ && types ~ /deb/) { print uri; done = 1 }
                       uri = ""; suites = ""; types = "" }
    FNR == 1 { flush() }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]*URIs:/ { uri = $2 }
    /^[[:space:]]*Suites:/ { suites = $0 }
    /^[[:space:]]*Types:/ { types = $0 }
    END { flush() }' "${deb822[@]}")
fi

if [ -z "$mirror" ]; then
  # One-line entries: "deb [options] URI suite components".
  lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  existing=()
  for f in "${lists[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  if [ ${#existing[@]} -gt 0 ]; then
    mirror=$(awk '!done && $1 == "deb" && $0 !~ /-security/ {
                    for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if ($i ~ /debian/) { print $i; done = 1 }; break } }' \
               "${existing[@]}")
  fi
fi

if [[ "$mirror" != http* ]]; then
  echo "apt-mirror: no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
  exit 1
fi
printf '%s\n' "$mirror"
