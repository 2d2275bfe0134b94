#!/usr/bin/env bash
# The pieces the set-up scripts share, sourced with `steps_name` set to the script's name: one line per step
# with the tool's own last lines on failure, apt that waits for dpkg's lock, the check for root rights, which Debian packages are missing,
# and the source-only apt entry for Debian 13 (trixie).

say() { printf '%s: %s\n' "${steps_name:?}" "$*"; }

# Runs one step with its output kept in a log: one line when it starts, the tool's own last lines when it fails.
step() {
  local what=$1
  shift
  say "$what"
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    say "failed: $what; the last lines of its output:"
    tail -n 40 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

# Other programs on the machine may be installing packages too: wait for dpkg's lock rather than fail.
apt_get() { apt-get -o DPkg::Lock::Timeout=900 "$@"; }

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    say "$1 needs root rights. Run this, then try again:"
    say "  sudo $0"
    exit 1
  fi
}

# Which of the named packages are not installed (one dpkg-query call; its output is read whole).
not_installed() {
  local status p
  status=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null || true)
  for p in "$@"; do
    [[ $'\n'"$status"$'\n' == *$'\n'"$p installed"$'\n'* ]] || printf '%s\n' "$p"
  done
}

# Debian 13's sources come through the mirror this machine already uses, as a source-only entry, so no
# binary package of another release can ever be installed from it. Adds it, and updates apt's lists, only
# when it is not there yet.
trixie_sources_list=/etc/apt/sources.list.d/lumivane-trixie-src.sources
add_trixie_sources() {
  [ -f "$trixie_sources_list" ] && return 0
  need_root "adding trixie's sources to apt"
  local mirror
  mirror=$("$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh")
  say "adding a source-only apt entry for trixie on $mirror"
  cat >"$trixie_sources_list" <<SRC
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  step "updating apt's package lists" apt_get update
}
