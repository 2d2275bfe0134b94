#!/usr/bin/env bash
# Fresh Debian root file systems for the checks that try Lumivane on a clean machine of a given release:
# build one with mmdebstrap from this machine's own mirror, mount what programs inside need, run commands in
# it, and take it all down again. Sourced by the check scripts; needs root. Nothing here ever mounts in the
# machine's own mount table: a script that makes roots calls root_isolate first, and root_cached and
# root_enter run their mounting commands in namespaces of their own.

# The step runner, apt and the root check every script shares; the checks print a step's line when it ends,
# with its time.
# shellcheck source=scripts/lib/steps.sh
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
# shellcheck source=scripts/lib/checked-runs.sh
source "$(dirname "${BASH_SOURCE[0]}")/checked-runs.sh"
steps_timed=yes

root_dir=""
# The Debian architecture of the roots root_cached makes and root_enter enters; empty for this machine's own.
# A foreign one runs under qemu-user (root_emulated).
root_arch=""
# The CPU qemu-user emulates there (QEMU_CPU, e.g. cortex-a72); empty for qemu's default, "max", which has
# every extension qemu knows.
root_qemu_cpu=""

# root_isolate "$@": the first call of a script that makes roots with root_create. The script runs again,
# once, in a private mount namespace and PID, UTS and IPC namespaces of its own (a hostname set or a
# shared-memory segment made in a root stays in the run). Every mount of the run (a root's /proc,
# /sys and /dev, the folders bound into it, mmdebstrap's own) is made there and never in the machine's
# table, so the kernel drops them all when the run ends, however it ends, and a root a killed run leaves
# under /var/tmp holds only its own files, safe to remove. The whole script rather than each root_run gets
# the namespace because the steps share mounts and processes: check-release's X server and `make run` span
# several steps, and check-package's end-to-end tests start the program in the root from outside it.
# The PID namespace keeps what was started in the run (an X server, the program, a build) from outliving
# it: when its first process, the script, ends, the kernel kills every other.
# This shell stays outside as the process its caller knows. On SIGHUP, SIGINT or SIGTERM it kills the
# namespace at once (a shell would only see a signal once its current step had ended) and removes the roots
# the run had made, which nothing mounts outside; if it is killed outright, unshare gets SIGKILL with it
# (setpriv's parent-death signal), and the script and everything in the namespace get it next
# (--kill-child).
root_isolate() {
  if [ "${lumivane_root_isolated:-}" = yes ]; then
    unset lumivane_root_isolated
    root_isolated=yes
    root_list=${lumivane_root_list:-}
    unset lumivane_root_list
    return 0
  fi
  need_root "building a root file system"
  root_list=$(mktemp)
  # With job control the namespace runs in a process group of its own, which a terminal's Ctrl-C does not
  # reach (the trap below ends it), and without the ignored SIGINT a shell gives a background command; it
  # reads nothing, and a background group that read the terminal would be stopped.
  set -m
  lumivane_root_isolated=yes lumivane_root_list=$root_list \
    setpriv --pdeathsig KILL unshare --mount --propagation private --uts --ipc --pid --fork --kill-child --mount-proc \
    "$BASH" "$0" "$@" </dev/null &
  root_isolated_pid=$!
  set +m
  root_signal=""
  trap 'root_signal=129; kill -KILL "$root_isolated_pid"' HUP
  trap 'root_signal=130; kill -KILL "$root_isolated_pid"' INT
  trap 'root_signal=143; kill -KILL "$root_isolated_pid"' TERM
  local status=0
  wait "$root_isolated_pid" || status=$?
  # A trapped signal ends the wait early: wait again for the namespace to be gone (without the shell's
  # line about the job it killed).
  while [ -n "$root_signal" ] && kill -0 "$root_isolated_pid" 2>/dev/null; do
    { wait "$root_isolated_pid"; } 2>/dev/null || true
  done
  trap '' HUP INT TERM
  local dir
  while IFS= read -r dir; do
    [ -d "$dir" ] || continue
    if awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
      say "$dir has something mounted under it in this machine's table; left in place"
    else
      rm -rf "$dir"
    fi
  done <"$root_list"
  rm -f "$root_list"
  exit "${root_signal:-$status}"
}

# root_source_options MIRROR RELEASE: the options of the release's apt entry. A mirror that is a dated
# snapshot keeps a testing release's Release file past its Valid-Until. apt's validity check is turned off
# for that release alone, and the run says so, only when the Valid-Until read is from a Release file whose
# signature gpgv has checked against Debian's archive keyring, or when LUMIVANE_DATED_ARCHIVE=yes says the
# mirror is a dated archive. apt still checks the signature itself.
root_archive_keyring=/usr/share/keyrings/debian-archive-keyring.gpg
root_source_options() {
  local mirror=$1 release=$2 release_file verified valid_until=""
  release_file=$(mktemp)
  verified=$(mktemp)
  # apt-helper comes with apt, so this works wherever mmdebstrap does.
  if /usr/lib/apt/apt-helper download-file "$mirror/dists/$release/InRelease" "$release_file" >/dev/null 2>&1; then
    if gpgv --keyring "$root_archive_keyring" --output "$verified" "$release_file" >/dev/null 2>&1; then
      valid_until=$(sed -n 's/^Valid-Until: //p' "$verified")
    elif [ "${LUMIVANE_DATED_ARCHIVE:-}" = yes ]; then
      valid_until=$(sed -n 's/^Valid-Until: //p' "$release_file")
      say "$release's InRelease has no signature gpgv accepts; LUMIVANE_DATED_ARCHIVE=yes reads its Valid-Until anyway" >&2
    fi
  fi
  rm -f "$release_file" "$verified"
  if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
    say "$release's Release file expired on $valid_until; apt's validity check is off for $release" >&2
    printf 'check-valid-until=no\n'
  fi
}

# root_create RELEASE VARIANT [PACKAGE,...]: a new root of the release under /var/tmp (in a folder of mode
# 0700), with its own /dev, /proc, /sys and /tmp (scripts/lib/root-kernel.sh); only in a script that has
# called root_isolate.
root_create() {
  local release=$1 variant=$2 include=${3:-}
  command -v mmdebstrap >/dev/null 2>&1 || { say "mmdebstrap is missing (apt-get install mmdebstrap)"; exit 1; }
  need_root "building a root file system"
  [ "${root_isolated:-}" = yes ] || { say "root_create needs root_isolate first, or it would mount in this machine's table"; exit 1; }
  local mirror
  mirror=$("$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh")
  root_dir=$(mktemp -d /var/tmp/lumivane-root.XXXXXX)
  trap root_teardown EXIT
  # root_isolate removes it if the script is killed.
  printf '%s\n' "$root_dir" >>"$root_list"
  local options
  options=$(root_source_options "$mirror" "$release")
  step_run mmdebstrap --variant="$variant" ${include:+--include="$include"} "$release" "$root_dir/fs" \
    "deb ${options:+[$options] }$mirror $release main"
  root_dir=$root_dir/fs
  # What programs inside expect of a running system, none of it the machine's own; the name server comes
  # from the host. The namespace's mounts are private, so nothing mounted here reaches the machine's table.
  step_run "$(dirname "${BASH_SOURCE[0]}")/root-kernel.sh" "$root_dir"
  step_run cp -L /etc/resolv.conf "$root_dir/etc/resolv.conf"
}

# root_run COMMAND: runs a shell command in the root as root, with a clean environment.
root_run() {
  chroot "$root_dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"
}

# Stops every process whose root is the root file system, unmounts it all and removes it; safe to call twice.
# A signal cannot cut it short: the rm -rf must never start before everything under the root is unmounted.
root_teardown() {
  [ -n "$root_dir" ] || return 0
  trap '' HUP INT TERM
  local p r pass
  for pass in TERM KILL; do
    for p in /proc/[0-9]*; do
      r=$(readlink "$p/root" 2>/dev/null) || continue
      [ "$r" = "$root_dir" ] && kill "-$pass" "${p#/proc/}" 2>/dev/null
    done
    [ "$pass" = TERM ] && sleep 0.5
  done
  local mounts i
  mapfile -t mounts < <(awk -v d="$root_dir" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts)
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  # Nothing may be left mounted under the root before it is removed.
  if awk -v d="$root_dir" 'index($2, d) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    say "could not unmount everything under $root_dir; left in place"
  else
    rm -rf "${root_dir%/fs}"
  fi
  root_dir=""
}

# root_cached DIR RELEASE VARIANT PACKAGES: a root of the release kept in DIR between runs, made again only when
# it was made for another release, variant or package list. Nothing is mounted in it outside root_enter.
root_cached() {
  local dir=$1 release=$2 variant=$3 include=$4 wanted
  wanted="$release $variant $include${root_arch:+ $root_arch}"
  if [ -f "$dir.made" ] && [ "$(cat "$dir.made")" = "$wanted" ] && [ -d "$dir" ]; then
    say "the $release root in $dir is there"
    # A root cached before they were left out may still hold device nodes.
    find "$dir/dev" -xdev -mindepth 1 \( -type c -o -type b \) -delete 2>/dev/null || true
    return 0
  fi
  command -v mmdebstrap >/dev/null 2>&1 || { say "mmdebstrap is missing (apt-get install mmdebstrap)"; exit 1; }
  local mirror
  mirror=$("$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh")
  step_begin "a $release${root_arch:+ $root_arch} root in $dir (mmdebstrap, $include)"
  # Only a root this script made goes: one with its .made beside it (from before roots held the marker) or
  # the marker in it; the new one is made inside a marked folder, so a killed run's is removed too.
  adopt_own "$dir.made" "$dir"
  remove_own "$(dirname "$dir")" "$dir" "$dir.new"
  rm -f "$dir.made"
  make_own "$dir.new"
  # mmdebstrap mounts /proc and /dev in the root while it installs: in a namespace of its own, those go with
  # it. Where it cannot mknod (a user namespace) it binds the nodes of its own /dev into the root, where a
  # maintainer script's chmod would reach them: its /dev is a sandbox's too, each node bound read-only.
  local kernel
  kernel=$(dirname "${BASH_SOURCE[0]}")/root-kernel.sh
  # shellcheck disable=SC2016 # expanded by the inner shell
  step_run root_emulated unshare --mount --uts --ipc --propagation private /bin/sh -c '
    "$1" --dev "$2/dev" && mount --move "$2/dev" /dev && shift 2 && exec mmdebstrap "$@"' root-cached \
    "$kernel" "$dir.new" --variant="$variant" ${root_arch:+--architectures="$root_arch"} --include="$include" \
    "$release" "$dir.new/fs" "deb $mirror $release main"
  # The nodes mmdebstrap made (as real root) stay in the cache for no one: a root is entered with a /dev
  # of its own.
  step_run find "$dir.new/fs/dev" -mindepth 1 \( -type c -o -type b \) -delete
  mv "$dir.new/fs" "$dir"
  printf '%s\n' "$steps_name" >"$dir/$own_marker"
  remove_own "$(dirname "$dir")" "$dir.new"
  printf '%s\n' "$wanted" >"$dir.made"
  step_end
}

# root_enter DIR COMMAND [FOLDER...]: runs a shell command as root in the root at DIR with the FOLDERs of
# this machine bound at the same paths, read-only, but for those written rw:FOLDER (the build's output).
# The root gets its own /dev, /proc, read-only /proc/sys and /sys, and a fresh /tmp (root-kernel.sh), and
# runs in mount, PID, UTS and IPC namespaces of its own: the mounts are gone when the command ends, however
# it ends, and so is every process it started. The environment keeps only the LUMIVANE_ variables and
# QEMU_CPU.
root_enter() {
  local dir=$1 command=$2 folder mode
  shift 2
  local setup
  setup="'$(dirname "${BASH_SOURCE[0]}")/root-kernel.sh' '$dir'"
  for folder in "$@"; do
    mode=ro
    [[ "$folder" != rw:* ]] || { mode=rw; folder=${folder#rw:}; }
    # Made inside, after the root's fresh /tmp, so that a folder under /tmp is bound over it, not hidden.
    setup+=" && mkdir -p '$dir$folder' && mount --bind '$folder' '$dir$folder'"
    [ "$mode" = rw ] || setup+=" && mount -o remount,bind,ro '$dir$folder'"
  done
  # QEMU_CPU is root_qemu_cpu where that is set: qemu-user reads it afresh at each program's start, so
  # without it in the root's environment every program after the first would run on qemu's default CPU.
  local keep=(${root_qemu_cpu:+"QEMU_CPU=$root_qemu_cpu"})
  while IFS='=' read -r name _; do
    [[ "$name" == LUMIVANE_* || ("$name" == QEMU_CPU && -z "$root_qemu_cpu") ]] && keep+=("$name=${!name}")
  done < <(env)
  root_emulated unshare --mount --uts --ipc --pid --fork --kill-child --propagation private /bin/sh -c "$setup && exec chroot '$dir' /usr/bin/env -i HOME=/root \
    LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \"\$@\" /bin/bash -c '$command'" \
    root-enter "${keep[@]}"
}

# root_emulated COMMAND...: runs COMMAND as it is where root_arch is empty or this machine's architecture.
# For a foreign one it runs COMMAND in user, mount and process namespaces of its own, the user namespace
# mapping every user to itself (so root stays root and files keep their owners), with a binfmt_misc of that
# namespace alone that runs the architecture's programs under qemu-user (qemu's own entry, with the F flag,
# so the static emulator need not be inside a root). The machine's own binfmt_misc is never touched, and the
# entry, the mounts and every process the command leaves behind end with it, or when the run is stopped.
root_emulated() {
  if [ -z "$root_arch" ] || [ "$root_arch" = "$(dpkg --print-architecture)" ]; then
    "$@"
    return
  fi
  local cpu entry pid status=0
  cpu=$(dpkg-architecture -a"$root_arch" -qDEB_HOST_GNU_CPU 2>/dev/null) || { say "dpkg-architecture does not know $root_arch"; return 1; }
  # qemu 8 and later keep their entries in /usr/share/qemu, Debian 12's qemu-user-static (7.2) in binfmt.d.
  for entry in /usr/share/qemu/binfmt.d/qemu-"$cpu".conf /usr/lib/binfmt.d/qemu-"$cpu".conf ""; do
    [ -z "$entry" ] || [ -f "$entry" ] && break
  done
  [ -n "$entry" ] || { say "no qemu-user entry for $root_arch (scripts/install-deps.sh arm64 installs qemu-user)"; return 1; }
  # The namespace's first process waits until its users are mapped (by this process, which has the rights
  # to), then mounts what it needs. The script is single-quoted: it expands inside, not here.
  # shellcheck disable=SC2016
  env ${root_qemu_cpu:+QEMU_CPU="$root_qemu_cpu"} \
    unshare --user --mount --propagation private --pid --fork --kill-child /bin/bash -c '
    map=""
    until [ -n "$map" ]; do read -r map </proc/self/gid_map || sleep 0.01; done
    mount -t proc proc /proc || exit 1
    # Linux 6.7 and later give each user namespace a binfmt_misc of its own.
    if ! mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || ! cat "$0" >/proc/sys/fs/binfmt_misc/register; then
      echo "could not register qemu-user in a binfmt_misc of this run'"'"'s own (this kernel, $(uname -r), may be older than 6.7)" >&2
      exit 1
    fi
    # This shell is the namespace'"'"'s init: when it ends, on a signal too, every process left in it is killed.
    trap "exit 143" TERM INT HUP
    "$@" &
    wait "$!"' "$entry" "$@" &
  pid=$!
  while [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.01
  done
  if ! { printf '0 0 4294967295\n' >"/proc/$pid/uid_map" && printf '0 0 4294967295\n' >"/proc/$pid/gid_map"; } 2>/dev/null; then
    say "could not map the users of a new user namespace"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid" || status=$?
  return "$status"
}
