#!/usr/bin/env bash
# x-cookie.sh FILE: writes a new X authority file of one MIT-MAGIC-COOKIE-1 for any display (family
# FamilyWild, no address, no display number), readable by its owner alone. An X server started with
# `-auth FILE` then takes only clients whose XAUTHORITY is FILE, so no other local user can watch or type.
# Each field is a 16-bit big-endian length and its bytes; the cookie is 16 bytes from /dev/urandom.
set -euo pipefail
file=${1:?usage: x-cookie.sh FILE}
umask 077
{
  printf '\377\377\0\0\0\0\0\022MIT-MAGIC-COOKIE-1\0\020'
  head -c 16 /dev/urandom
} >"$file"
