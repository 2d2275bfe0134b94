#!/usr/bin/env bash
# What every script of the project shares, sourced with `steps_name` set to the script's name: the one step
# runner (one line per step, the tool's own last lines on a failure), apt that waits for dpkg's lock, the
# check for root rights, which Debian packages are missing, the source-only apt entry for Debian 13
# (trixie), the lock of a cache and the folders a script may remove. With `steps_timed=yes` a step's line
# comes when it ends, with the time it took, as the checks on fresh roots print them; otherwise it comes
# when the step starts, as the set-up scripts print them.

say() { printf '%s: %s\n' "${steps_name:?}" "$*"; }

step_name=""
step_started=0
step_log=""

# step_begin WHAT: starts a step whose commands (step_run, or anything writing to "$step_log") share one log.
step_begin() {
  step_name=$1
  step_started=$(date +%s.%N)
  step_log=$(mktemp)
  [ "${steps_timed:-no}" = yes ] || say "$step_name"
}
# step_end: the step has succeeded; in timed mode its line, with the time it took.
step_end() {
  if [ "${steps_timed:-no}" = yes ]; then
    say "$(printf '%-52s %6.1f s' "$step_name" "$(awk -v a="$step_started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')")"
  fi
  rm -f "$step_log"
  step_log=""
}
# step_fail [WHY]: ends the run with the failing step's last lines.
step_fail() {
  say "failed: ${step_name:-set-up}${1:+: $1}"
  if [ -n "$step_log" ] && [ -s "$step_log" ]; then
    say "the last lines of its output:"
    tail -n 60 "$step_log" >&2
  fi
  rm -f "$step_log"
  exit 1
}
# step_run COMMAND...: one command of the current step, its output kept in the step's log.
step_run() { "$@" >>"$step_log" 2>&1 || step_fail "$1 failed"; }
# step WHAT COMMAND...: a step of one command.
step() {
  step_begin "$1"
  shift
  step_run "$@"
  step_end
}

# Other programs on the machine may be installing packages too: wait for dpkg's lock rather than fail.
apt_get() { apt-get -o DPkg::Lock::Timeout=900 "$@"; }

# apt_install PACKAGE...: Debian packages, from freshly updated package lists (a new machine may have none).
apt_install() {
  step "updating apt's package lists" apt_get update
  step "installing Debian packages: $*" apt_get install -y --no-install-recommends "$@"
}

# need_root WHAT [COMMAND]: stops with the command to run (by default the script itself) when WHAT needs
# root rights and the script has none.
need_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  say "$1 needs root rights. Run this, then try again:"
  say "  sudo ${2:-$0}"
  exit 1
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

# cache_lock DIR: holds the lock of the cache DIR (the file DIR.lock beside it, which outlives any rebuild of
# DIR) until the script ends, so that two builds never write one cache at once; a second build waits, and
# says so on one line. The programs the script starts inherit the lock, and a script among them that asks
# for the same cache already has it.
cache_lock() {
  local lock=$1.lock
  [[ ":${lumivane_cache_locks:-}:" == *":$lock:"* ]] && return 0
  mkdir -p "$(dirname "$lock")"
  if ! { exec {cache_lock_fd}>>"$lock"; } 2>/dev/null; then
    say "cannot open the lock $lock of $1"
    exit 1
  fi
  if ! flock -n "$cache_lock_fd"; then
    say "waiting for another build that is writing $1 (it holds $lock)"
    flock "$cache_lock_fd"
  fi
  export lumivane_cache_locks=${lumivane_cache_locks:+$lumivane_cache_locks:}$lock
}

# sha256_is FILE SHA256: whether FILE is there with that SHA-256.
sha256_is() { [ -f "$1" ] && [ "$(sha256sum <"$1")" = "$2  -" ]; }

# Folders a script makes and may remove again carry this marker, a file naming the script; remove_own
# removes nothing without it. Paths a user can set (LUMIVANE_PACKAGE_DIR, LUMIVANE_ARM64_DIR, ...) may name
# any folder, and a wrong one must stop the script, not empty the folder.
own_marker=.lumivane-made

# make_own DIR...: makes each DIR (and its parents) and marks it as this script's.
make_own() {
  local dir
  for dir in "$@"; do
    { mkdir -p -- "$dir" && printf '%s\n' "${steps_name:-lumivane}" >"$dir/$own_marker"; } || {
      say "cannot make $dir"
      exit 1
    }
  done
}

# adopt_own PROOF DIR...: marks each DIR that is there without the marker when PROOF, a file only this
# script writes (a stamp, a root's .made), is there too: the folders a script made before it left markers.
adopt_own() {
  local proof=$1 dir
  shift
  if [ ! -f "$proof" ] || [ -L "$proof" ]; then return 0; fi
  for dir in "$@"; do
    if [ -d "$dir" ] && [ ! -L "$dir" ] && [ ! -e "$dir/$own_marker" ]; then
      printf '%s\n' "${steps_name:-lumivane}" >"$dir/$own_marker"
    fi
  done
}

# own_cache DIR PROOF: the cache folder DIR, made and marked when it is not there (or empty), adopted on
# PROOF (as adopt_own), and mode 0700: what it holds (roots, with their device nodes and their 1777
# folders) is for the scripts alone. A folder that is neither stops the script: it may be anyone's.
own_cache() {
  local dir=$1
  if [ ! -e "$dir" ] || { [ -d "$dir" ] && [ ! -L "$dir" ] && [ -z "$(ls -A -- "$dir")" ]; }; then
    make_own "$dir"
  else
    adopt_own "$2" "$dir"
  fi
  if [ -L "$dir" ] || [ ! -f "$dir/$own_marker" ]; then
    say "$dir holds no $own_marker of a Lumivane script; name a cache folder of its own"
    exit 1
  fi
  chmod 700 "$dir"
}

# remove_own AREA DIR...: removes each DIR that is there, but only one that carries the marker and lies
# inside AREA, the script's own cache or build folder, and never /, the home folder or a folder that holds
# it. Anything else stops the script with a line saying why, and nothing is removed.
remove_own() {
  local area dir real home
  area=$(realpath -m -- "$1")
  home=$(realpath -m -- "${HOME:-/root}")
  shift
  for dir in "$@"; do
    [ -e "$dir" ] || [ -L "$dir" ] || continue
    real=$(realpath -m -- "$dir")
    local why=""
    if [ "$real" = / ] || [ "$area" = / ] || [ "$real" = "$home" ] || [[ "$home/" == "$real"/* ]]; then
      why="it is /, the home folder or holds it"
    elif [[ "$real" != "$area"/* ]]; then
      why="it is not inside $area"
    elif [ -d "$dir" ] && [ ! -L "$dir" ] && [ -z "$(ls -A -- "$dir")" ]; then
      # An empty folder (mktemp -d's) holds nothing to lose.
      :
    elif [ -L "$dir" ] || [ ! -f "$dir/$own_marker" ]; then
      why="it has no $own_marker of a Lumivane script in it"
    fi
    if [ -n "$why" ]; then
      say "refusing to remove $dir: $why; remove it yourself if it is yours to remove"
      exit 1
    fi
    rm -rf -- "$dir"
  done
}

# remove_listed MANIFEST PREFIX: removes the files an install manifest lists, each only when it lies inside
# PREFIX once its folder's links are resolved (a line with .. or a link out of the prefix is refused).
remove_listed() {
  local manifest=$1 prefix file folder
  prefix=$(realpath -m -- "$2")
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    folder=$(realpath -m -- "$(dirname -- "$file")")
    if [[ "$file" != /* || "$folder/" != "$prefix"/* ]]; then
      say "refusing to remove $file, listed in $manifest: it is not inside $prefix"
      return 1
    fi
    rm -f -- "$folder/$(basename -- "$file")"
  done <"$manifest"
}
