#!/usr/bin/env bash
# root-kernel.sh ROOT: what a root needs of the kernel, mounted so that nothing done inside reaches the
# machine; run in the private mount namespace the root is entered from. Its /dev is a tmpfs of its own:
# null, zero, full, random, urandom and tty made by mknod where that is allowed (real root), and otherwise
# (a user namespace, where mknod is refused) each an empty file with the machine's node bound on it and
# remounted read-only, so that it still reads and writes but cannot be chmod'ed or removed; a devpts of its
# own (newinstance, with its ptmx) and a tmpfs /dev/shm. /proc is the namespace's own, with /proc/sys and
# /proc/sysrq-trigger read-only; /sys, where the namespace may mount one (not in a user namespace, which
# does not own the network namespace sysfs shows), is read-only too; /tmp is a fresh tmpfs.
# A node made, chmod'ed or removed in /dev, and whatever is written to /proc/sys or /sys, stays in the
# namespace or is refused.
# With --dev DEV it makes the /dev alone, at DEV (for a root-making tool's own /dev).
set -euo pipefail
dev_only=no
if [ "${1:-}" = --dev ]; then
  dev_only=yes
  shift
fi
root=${1:?usage: root-kernel.sh [--dev] ROOT}
dev=$root/dev
[ "$dev_only" = no ] || dev=$root
mkdir -p "$dev"
mount -t tmpfs -o mode=755,nosuid,noexec,size=1m tmpfs "$dev"
# name, major, minor (Documentation/admin-guide/devices.txt).
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
  read -r name major minor <<<"$node"
  if ! mknod -m 666 "$dev/$name" c "$major" "$minor" 2>/dev/null; then
    : >"$dev/$name"
    mount --bind "/dev/$name" "$dev/$name"
    mount -o remount,bind,ro "$dev/$name"
  fi
done
mkdir -p "$dev/pts" "$dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,nosuid,noexec devpts "$dev/pts"
ln -s pts/ptmx "$dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
ln -s /proc/self/fd "$dev/fd"
ln -s /proc/self/fd/0 "$dev/stdin"
ln -s /proc/self/fd/1 "$dev/stdout"
ln -s /proc/self/fd/2 "$dev/stderr"
# The tmpfs itself read-only too, now that it holds what it should: no node can be added beside them.
mount -o remount,ro,bind "$dev"
[ "$dev_only" = no ] || exit 0

mkdir -p "$root/proc" "$root/sys" "$root/tmp"
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
for knob in sys sysrq-trigger; do
  # A kernel without magic SysRq has no trigger.
  [ -e "$root/proc/$knob" ] || continue
  mount --bind "$root/proc/$knob" "$root/proc/$knob"
  mount -o remount,bind,ro "$root/proc/$knob"
done
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys" 2>/dev/null || true
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
