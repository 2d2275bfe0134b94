#!/usr/bin/env bash
# A script that makes a root, killed with SIGKILL right after the root's mounts: nothing of it may be
# mounted in this machine's table, while it runs or after, and nothing it started may outlive it.
# scripts/package.sh runs with a stand-in mmdebstrap that makes a bare root folder and a stand-in chroot
# that records what it sees and waits, so the kill comes at the script's first command in the root, with
# /proc, /sys and /dev mounted there. Needs root and a private mount namespace; exits 77 (skipped) without.
set -euo pipefail
repo=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: making a root needs root rights (mount namespaces, mounts)"
  exit 77
fi
# Inside a chroot whose / is not a mount point (a fresh-root check's own `make test`) no mount namespace can
# be made private, and the scripts cannot make roots there.
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "skipped: no private mount namespace can be made here (is / a mount point?)"
  exit 77
fi
work=$(mktemp -d)
token=lumivane-killed-root-run-$$
script_pid=""
root=""
cleanup() {
  [ -z "$script_pid" ] || kill -KILL "$script_pid" 2>/dev/null || true
  # The root is removed only when nothing is mounted under it.
  if [ -n "$root" ] && ! grep -qF " $root" /proc/self/mountinfo; then
    rm -rf "${root%/fs}"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "the script's output:"
  cat "$work/log"
  exit 1
}

mkdir -p "$work/bin"
# mmdebstrap's last two arguments are the target folder and the apt entry.
cat >"$work/bin/mmdebstrap" <<EOF
#!/usr/bin/env bash
target=\${*: -2:1}
mkdir -p "\$target"/{proc,sys,dev,etc,tmp,root}
printf '%s\n' "\$target" >"$work/root"
EOF
cat >"$work/bin/chroot" <<EOF
#!/usr/bin/env bash
cat /proc/self/mountinfo >"$work/mounts-inside"
readlink /proc/self/ns/mnt >"$work/namespace"
exec -a $token sleep 600
EOF
chmod +x "$work/bin/mmdebstrap" "$work/bin/chroot"

PATH=$work/bin:$PATH LUMIVANE_PACKAGE_DIR=$work/out bash "$repo/scripts/package.sh" bookworm >"$work/log" 2>&1 &
script_pid=$!
for _ in $(seq 1200); do
  [ -s "$work/namespace" ] && break
  kill -0 "$script_pid" 2>/dev/null || fail "the script ended before its first command in the root"
  sleep 0.05
done
[ -s "$work/namespace" ] || fail "no command ran in the root within 60 s"
root=$(cat "$work/root")
namespace=$(cat "$work/namespace")

# mounted_under FILE: the mount points under the root in a mountinfo file.
mounted_under() { awk -v d="$root" '$5 == d || index($5, d "/") == 1 { print $5 }' "$1"; }
for point in proc sys dev; do
  mounted_under "$work/mounts-inside" | grep -qx "$root/$point" || fail "$root/$point was not mounted in the run"
done
[ -z "$(mounted_under /proc/self/mountinfo)" ] || fail "the run mounted in this machine's table: $(mounted_under /proc/self/mountinfo)"

kill -KILL "$script_pid"
wait "$script_pid" 2>/dev/null || true
script_pid=""

# The kernel ends the namespace's processes after the script; give it a moment.
left=""
for _ in $(seq 100); do
  left=""
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/ns/mnt" 2>/dev/null)" = "$namespace" ] || grep -qF "$token" "$p/cmdline" 2>/dev/null; then
      left+=" ${p#/proc/}"
    fi
  done
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "processes of the killed run are still there:$left"
[ -z "$(mounted_under /proc/self/mountinfo)" ] || fail "mounts of the killed run are left: $(mounted_under /proc/self/mountinfo)"
echo "ok: killed after mounting proc, sys and dev in $root; no mount of it in this machine's table, no process left"
