#!/usr/bin/env bash
# Roots are sandboxes. First, a script that makes a root, killed with SIGKILL right after the root's mounts:
# nothing of it may be mounted in this machine's table, while it runs or after, and nothing it started may
# outlive it. Then a table of what a root does from inside (below), for each kind of root.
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
  [ ! -s "$work/probe.log" ] || { echo "the root's run:"; cat "$work/probe.log"; }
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

# ---- From inside a root: what it does to /dev, /proc/sys and /sys, and what it leaves running ----
# A root-making run drives each kind of root: one made fresh (root_create, entered by chroot in
# root_isolate's namespaces, as the package and release checks make theirs), one cached on this machine's
# architecture (root_cached and root_enter, as the web build's) and one cached for arm64 (the same in a user
# namespace with qemu-user registered, as check-arm64's). The stand-in mmdebstrap makes a bare root whose
# programs are this machine's /usr, bound in read-only. Inside, a probe creates, chmods and removes nodes
# in /dev, writes /proc/sys/kernel/hostname and a /sys file (the value it holds), and starts a process
# meant to outlive the run. Each must leave the machine as it was; the state before and after is printed.
cat >"$work/bin/mmdebstrap" <<'STANDIN'
#!/usr/bin/env bash
target=${*: -2:1}
mkdir -p "$target"/{proc,sys,dev,etc,tmp,root,usr}
for link in bin sbin lib lib64; do ln -s "usr/$link" "$target/$link"; done
# The node a root-making tool leaves where it may mknod (the web build's root held dev/console crw-rw-rw-).
mknod -m 666 "$target/dev/console" c 5 1 2>/dev/null || true
# For a fresh root the bind stays for the run (root_isolate's namespace); a cached one binds /usr when it
# is entered.
[ -z "${LUMIVANE_PROBE_BIND_USR:-}" ] || mount --bind -o ro /usr "$target/usr"
STANDIN
chmod +x "$work/bin/mmdebstrap"
rm -f "$work/bin/chroot"
probe_token=lumivane-root-probe-$$
sys_knob=/sys/kernel/mm/ksm/run
# No single quote in the probe: root_enter quotes its command in single quotes.
cat >"$work/probe" <<PROBE
mknod -m 666 /dev/$probe_token c 1 3 2>/dev/null || touch /dev/$probe_token 2>/dev/null || true
chmod 600 /dev/null 2>/dev/null || true
rm -f /dev/zero 2>/dev/null || true
echo $probe_token >/proc/sys/kernel/hostname 2>/dev/null && echo "the hostname was written"
v=\$(cat $sys_knob 2>/dev/null) && echo "\$v" >$sys_knob 2>/dev/null && echo "$sys_knob was written"
(setsid bash -c "exec -a $probe_token sleep 600" </dev/null >/dev/null 2>&1 &)
echo "probe done"
PROBE
cat >"$work/driver" <<DRIVER
#!/usr/bin/env bash
# driver KIND: makes a root of that kind and runs the probe in it.
set -euo pipefail
steps_name=probe
source "$repo/scripts/lib/release-root.sh"
case \$1 in
  fresh)
    root_isolate "\$@"
    export LUMIVANE_PROBE_BIND_USR=yes
    step_begin "a fresh root"
    root_create bookworm minbase
    step_end
    root_run "\$(cat "$work/probe")"
    root_teardown ;;
  cached | emulated)
    [ "\$1" = cached ] || root_arch=arm64
    own_cache "$work/cache-\$1" none
    root_cached "$work/cache-\$1/root" trixie minbase stand-in
    root_enter "$work/cache-\$1/root" "\$(cat "$work/probe")" /usr ;;
esac
DRIVER
chmod +x "$work/driver"

# The machine's state that a root could change, one line each: three nodes of /dev, the hostname, the /sys
# knob.
machine_state() {
  echo "/dev/null: $(stat -c '%A %t:%T' /dev/null)"
  echo "/dev/zero: $(stat -c '%A %t:%T' /dev/zero 2>/dev/null || echo missing)"
  echo "/dev/$probe_token: $(stat -c %A "/dev/$probe_token" 2>/dev/null || echo missing)"
  echo "hostname: $(hostname)"
  echo "$sys_knob: $(cat "$sys_knob" 2>/dev/null || echo unreadable)"
}
# Puts back whatever a failed row changed, so that a failure here never leaves the machine changed.
restore() {
  chmod 666 /dev/null
  [ -e /dev/zero ] || mknod -m 666 /dev/zero c 1 5
  rm -f "/dev/$probe_token"
  [ "$(hostname)" = "$1" ] || hostname "$1"
  pkill -KILL -f "^$probe_token" 2>/dev/null || true
}
kinds=(fresh cached)
if [ -f /usr/share/qemu/binfmt.d/qemu-aarch64.conf ] || [ -f /usr/lib/binfmt.d/qemu-aarch64.conf ]; then
  kinds+=(emulated)
else
  echo "note: no qemu-user entry for arm64 (scripts/install-deps.sh arm64): the emulated root's rows are left out"
  emulated_missing=yes
fi
for kind in "${kinds[@]}"; do
  before=$(machine_state)
  host_before=$(hostname)
  status=0
  PATH=$work/bin:$PATH timeout 300 "$work/driver" "$kind" >"$work/probe.log" 2>&1 || status=$?
  # The process meant to outlive the run: the kernel ends a namespace's processes after its first one.
  outlived=""
  for _ in $(seq 50); do
    outlived=$(pgrep -f "^$probe_token" || true)
    [ -z "$outlived" ] && break
    sleep 0.1
  done
  after=$(machine_state)
  echo "$kind root: before: $(paste -sd';' <<<"$before" | sed 's/;/; /g')"
  echo "$kind root: after:  $(paste -sd';' <<<"$after" | sed 's/;/; /g')"
  if [ "$status" -ne 0 ] || ! grep -qx "probe done" "$work/probe.log"; then
    restore "$host_before"
    fail "the $kind root's run (status $status) did not run the probe to its end"
  fi
  row_failures=0
  for row in "a node created in /dev:/dev/$probe_token" "a node chmod'ed in /dev:/dev/null" \
    "a node removed from /dev:/dev/zero" "/proc/sys/kernel/hostname written:hostname" "$sys_knob written:$sys_knob"; do
    what=${row%%:*}
    item=${row#*:}
    if [ "$(grep -F "$item: " <<<"$before")" = "$(grep -F "$item: " <<<"$after")" ]; then
      echo "ok - $kind root: $what leaves the machine as it was"
    else
      echo "FAIL - $kind root: $what changed the machine"
      row_failures=$((row_failures + 1))
    fi
  done
  grep -q "was written" "$work/probe.log" && { echo "FAIL - $kind root: $(grep 'was written' "$work/probe.log" | paste -sd,)"; row_failures=$((row_failures + 1)); }
  if [ -z "$outlived" ]; then
    echo "ok - $kind root: no process outlives the run"
  else
    echo "FAIL - $kind root: processes outlived the run: $outlived"
    row_failures=$((row_failures + 1))
  fi
  restore "$host_before"
  [ "$row_failures" -eq 0 ] || fail "the $kind root changed the machine (above)"
done

# A cached root holds no device node (the stand-in left a dev/console where it could mknod), and its cache
# folder lets no other user in: nobody cannot even list it.
chmod 755 "$work"
for kind in "${kinds[@]}"; do
  [ "$kind" != fresh ] || continue
  nodes=$(find "$work/cache-$kind" -xdev \( -type c -o -type b \) | head -n 5)
  mode=$(stat -c %a "$work/cache-$kind")
  if setpriv --reuid=65534 --regid=65534 --clear-groups -- ls "$work/cache-$kind/root/dev" >/dev/null 2>&1; then
    fail "the $kind cached root's /dev can be listed by the user nobody"
  elif [ -z "$nodes" ] && [ "$mode" = 700 ]; then
    echo "ok - the $kind root's cache holds no device node, in a folder of mode 700 that nobody cannot enter"
  else
    fail "the $kind cached root: nodes '${nodes//$'\n'/ }', cache folder mode $mode"
  fi
done
echo "ok: every root left the machine as it was"
[ -z "${emulated_missing:-}" ] || exit 77
