#!/usr/bin/env bash
# scripts/install-deps.sh for each make command it serves, on machines made of a PATH of this test's own:
# this machine without apt and dpkg; bare machines of fake tools, a fake pkg-config database and perhaps a
# package manager (dnf, zypper, pacman, brew); and Debian machines whose dpkg-query, apt-get and apt-cache
# are shims over a fake package database that record what apt would have installed. A command whose needs
# are met prints nothing and succeeds; off Debian a missing need stops it with one line naming only what
# that command lacks and, where the package manager is known, the line that installs it.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
shell=$(command -v bash)

# This machine's multiarch triplet, as the compiler (and so CMake) has it.
multiarch=$({ c++ -print-multiarch || dpkg-architecture -qDEB_HOST_MULTIARCH; } 2>/dev/null || true)
[ -n "$multiarch" ] || { echo "FAIL: neither c++ -print-multiarch nor dpkg-architecture names the triplet"; exit 1; }

# This machine without apt: every program of it but apt's and dpkg's.
real=$work/real/bin
mkdir -p "$real"
for dir in /usr/local/bin /usr/bin /bin; do
  for program in "$dir"/*; do
    name=${program##*/}
    case $name in apt | apt-get | apt-cache | dpkg | dpkg-query) continue ;; esac
    [ -e "$real/$name" ] || ln -s "$program" "$real/$name"
  done
done
# PKG_CONFIG_PATH as the build sees it, so that an SDL3 in /usr/local is found as CMake finds it.
real_pc_path=/usr/local/lib/pkgconfig:/usr/local/lib/$multiarch/pkgconfig

# stub PATH NAME [OUTPUT]: a program that prints OUTPUT and succeeds.
stub() {
  printf '#!%s\nprintf "%%s" %q\n' "$shell" "${3:+$3$'\n'}" >"$1/$2"
  chmod +x "$1/$2"
}

# bare MACHINE NEED...: a machine with the shell's own helpers and the needs named (tools, pkg-config
# modules as MODULE=VERSION, cmake=VERSION, fontconfig with DejaVu Sans for "Sans" as font); its
# pkg-config, where it has one, answers from its modules file.
bare() {
  local machine=$work/$1 need
  shift
  mkdir -p "$machine/bin"
  : >"$machine/modules"
  for tool in dirname sed cut cat grep find mktemp date rm tail sort xargs mkdir flock; do
    ln -sf "$(command -v "$tool")" "$machine/bin/$tool"
  done
  cat >"$machine/pkg-config" <<EOF
#!$shell
# A pkg-config over the lines "MODULE VERSION PREFIX" of $machine/modules.
op=exists want="" module=""
for a; do
  case \$a in
    --atleast-version=*) op=atleast want=\${a#*=} ;;
    --modversion) op=modversion ;;
    --variable=prefix) op=prefix ;;
    -*) ;;
    *) module=\$a ;;
  esac
done
line=\$(/usr/bin/grep "^\$module " "$machine/modules") || exit 1
read -r _ version prefix <<<"\$line"
case \$op in
  atleast) printf '%s\n%s\n' "\$want" "\$version" | /usr/bin/sort -V -C ;;
  modversion) echo "\$version" ;;
  prefix) echo "\$prefix" ;;
esac
EOF
  chmod +x "$machine/pkg-config"
  for need in "$@"; do
    case $need in
      cmake=*) stub "$machine/bin" cmake "cmake version ${need#cmake=}" ;;
      font) stub "$machine/bin" fc-match 'DejaVuSans.ttf: "DejaVu Sans" "Book"' ;;
      pkg-config) ln -s "$machine/pkg-config" "$machine/bin/pkg-config" ;;
      *=*) printf '%s %s /usr\n' "${need%%=*}" "${need#*=}" >>"$machine/modules" ;;
      *) stub "$machine/bin" "$need" ;;
    esac
  done
}
# The other systems' install lines, as the script has them.
other_systems=()
eval "$(sed -n '/^other_systems=(/,/^)/p' "$script")"
program_set=(c++ make cmake=3.28.1 pkg-config sdl3=3.2.10 cairo=1.18.0 font)

# debian MACHINE SDL_CANDIDATE [INSTALL_FAILS]: a Debian machine on which nothing is installed yet, as root;
# apt-cache offers libsdl3-dev at SDL_CANDIDATE (none: the release has no SDL3). apt-get install records
# the packages in the machine's apt.log and installs them into the fake database (pkg-config brings the
# machine's pkg-config, libsdl3-dev SDL3's pkg-config file), or with INSTALL_FAILS records them and fails.
debian() {
  local machine=$work/$1 candidate=$2 fails=${3:-}
  bare "$1"
  : >"$machine/installed"
  : >"$machine/apt.log"
  ln -s "$(command -v dpkg)" "$machine/bin/dpkg"
  cat >"$machine/bin/id" <<EOF
#!$shell
[ "\$1" = -u ] && echo 0 && exit 0
exit 1
EOF
  cat >"$machine/bin/dpkg-query" <<EOF
#!$shell
for p; do
  case \$p in -*) ;; *) /usr/bin/grep -qx "\$p" "$machine/installed" && echo "\$p installed" ;; esac
done
exit 0
EOF
  cat >"$machine/bin/apt-cache" <<EOF
#!$shell
[ "$candidate" = none ] && exit 0
printf 'libsdl3-dev:\n  Installed: (none)\n  Candidate: %s\n' "$candidate"
EOF
  cat >"$machine/bin/apt-get" <<EOF
#!$shell
while [ "\${1:-}" = -o ]; do shift 2; done
case \$1 in
  update) echo update >>"$machine/apt.log" ;;
  install)
    shift
    for p; do
      case \$p in -*) continue ;; esac
      echo "install \$p" >>"$machine/apt.log"
      [ -n "$fails" ] && continue
      echo "\$p" >>"$machine/installed"
      [ "\$p" = pkg-config ] && /usr/bin/ln -sf "$machine/pkg-config" "$machine/bin/pkg-config"
      [ "\$p" = libsdl3-dev ] && echo "sdl3 $candidate /usr" >>"$machine/modules"
    done
    [ -z "$fails" ] || exit 100 ;;
  *) exit 100 ;;
esac
EOF
  chmod +x "$machine/bin/id" "$machine/bin/dpkg-query" "$machine/bin/apt-cache" "$machine/bin/apt-get"
}

# row MACHINE COMMAND STATUS EXPECTATION...: runs the script for COMMAND on MACHINE (a folder under $work,
# or "real" for this machine without apt). Expectations: silent (prints nothing), needs (off Debian: one
# line naming what is missing, then the install line of each other system, nothing more), +TEXT and -TEXT
# (the output, off Debian its first line, has, or has not, TEXT), apt+PACKAGE and apt-PACKAGE (apt was
# asked, or not, to install PACKAGE this run), no-apt (apt was not called at all this run).
row() {
  local machine=$1 command=$2 status=$3 out got=0 problems="" expectation log=/dev/null
  shift 3
  local env=(PKG_CONFIG_LIBDIR= PKG_CONFIG_PATH=)
  case $machine in
    real) env=(PATH="$real" PKG_CONFIG_PATH="$real_pc_path") ;;
    *)
      env+=(PATH="$work/$machine/bin" LUMIVANE_DEPS_DIR="$work/$machine/deps")
      log=$work/$machine/apt.log
      [ -f "$log" ] && : >"$log"
      ;;
  esac
  out=$(env "${env[@]}" "$shell" "$script" "$command" 2>&1) || got=$?
  [ "$got" -eq "$status" ] || problems+=" status $got, expected $status;"
  local text=$out
  for expectation in "$@"; do
    case $expectation in
      silent) [ -z "$out" ] || problems+=" printed something with nothing to do;" ;;
      needs)
        text=${out%%$'\n'*}
        [ "$(printf '%s\n' "$out" | sed 1d)" = "$(printf '  %s\n' "${other_systems[@]}")" ] ||
          problems+=" not the needs and the install lines alone;"
        ;;
      apt+*) grep -qx "install ${expectation#apt+}" "$log" || problems+=" apt did not install ${expectation#apt+};" ;;
      apt-*) ! grep -qx "install ${expectation#apt-}" "$log" || problems+=" apt installed ${expectation#apt-};" ;;
      no-apt) [ ! -s "$log" ] || problems+=" apt was called: $(tr '\n' ' ' <"$log");" ;;
      +*) [[ "$text" == *"${expectation#+}"* ]] || problems+=" no '${expectation#+}';" ;;
      -*) [[ "$text" != *"${expectation#-}"* ]] || problems+=" '${expectation#-}' named;" ;;
    esac
  done
  if [ -n "$problems" ]; then
    echo "FAIL make $command on $machine:$problems output: $out"
    failures=$((failures + 1))
  else
    echo "ok   make $command on $machine"
  fi
}

# This machine, without apt: it has both sets.
row real run 0 silent
row real test 0 silent
rm "$real/xdotool"
row real run 0 silent
row real test 1 needs +xdotool -SDL3 -Cairo
ln -s "$(command -v xdotool)" "$real/xdotool"

# A machine with the program's needs only.
bare program-only "${program_set[@]}"
row program-only run 0 silent
row program-only test 1 needs +GoogleTest "+Google Benchmark" +Xvfb +valgrind +sway +wayvnc +openbox +ShellCheck \
  "+development files" -SDL3 -Cairo "-CMake >=" -"C++20" -DejaVu
row program-only package 1 needs +mmdebstrap -SDL3 -Xvfb
# ... whose "Sans" is another font: enough for the program, not for the reference images.
bare other-font "${program_set[@]}"
stub "$work/other-font/bin" fc-match 'LiberationSans-Regular.ttf: "Liberation Sans" "Regular"'
row other-font run 0 silent
row other-font test 1 needs +DejaVu -'a font for'
# ... with a CMake older than the presets need, and with no font for "Sans".
bare old-cmake c++ make cmake=3.18.4 pkg-config sdl3=3.2.10 cairo=1.18.0
stub "$work/old-cmake/bin" fc-match ""
row old-cmake run 1 needs "+CMake >= 3.25" '+a font for "Sans"' -SDL3
# ... without SDL3, or with one too old.
bare no-sdl c++ make cmake=3.28.1 pkg-config cairo=1.18.0 font
row no-sdl run 1 needs "+SDL3 >= 3.2.0" -Cairo -xdotool
bare old-sdl c++ make cmake=3.28.1 pkg-config sdl3=3.1.6 cairo=1.18.0 font
row old-sdl run 1 needs "+SDL3 >= 3.2.0" -Cairo
# ... without SDL3 and Cairo: the libraries are named.
bare no-libraries c++ make cmake=3.28.1 pkg-config font
row no-libraries run 1 needs "+SDL3 >= 3.2.0, Cairo" "+development files" -make, -GoogleTest

# Debian 13: SDL3 from the release. make run asks apt for the program's set alone; make test afterwards for
# the test bench alone; then nothing is left to do.
debian trixie 3.2.10
row trixie run 0 +"SDL3 3.2.10 from the release's package libsdl3-dev" apt+build-essential apt+cmake apt+libcairo2-dev \
  apt+fonts-dejavu-core apt+libsdl3-dev apt+libdecor-0-plugin-1-cairo apt-libgtest-dev apt-libbenchmark-dev \
  apt-xvfb apt-xdotool apt-valgrind apt-sway apt-openbox apt-imagemagick apt-shellcheck apt-libx11-dev
row trixie run 0 silent no-apt
row trixie test 0 apt+libgtest-dev apt+libbenchmark-dev apt+xvfb apt+valgrind apt+sway apt+wayvnc apt+openbox \
  apt+man-db apt-cmake apt-libsdl3-dev
row trixie bench 0 silent no-apt
# make test on a fresh machine asks for both sets at once.
debian trixie-test 3.2.10
row trixie-test test 0 apt+cmake apt+libsdl3-dev apt+libgtest-dev apt+sway
# make package asks for what the package build needs here, and no SDL3 source where the release has SDL3.
debian trixie-package 3.2.10
row trixie-package package 0 apt+mmdebstrap apt+git apt-cmake apt-libsdl3-dev apt-sway apt-dpkg-dev
# Debian 12: no SDL3 in the release. make run says first that SDL3 is built and how long it takes, then asks
# for SDL3's build packages with the program's set (this apt records and fails, before anything is built).
debian bookworm none fails
row bookworm run 1 "+builds SDL3 once from Debian's source package" "+minutes on 2 cores" apt+cmake apt+libcairo2-dev \
  apt+dpkg-dev apt+libx11-dev apt+libwayland-dev apt+libdecor-0-dev apt+libdecor-0-plugin-1-cairo \
  apt-libsdl3-dev apt-libgtest-dev apt-xvfb apt-sway apt-valgrind

[ "$failures" -eq 0 ] || exit 1
