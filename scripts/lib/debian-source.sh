#!/usr/bin/env bash
# Debian source packages fetched and checked, for the scripts that build from them (SDL3 where the release
# has none, the Windows and the browser dependencies); sourced after steps.sh. Every file is checked against
# the SHA-256 apt's signed source index gives it, the files already there included. A download is written in
# a temporary folder and moved into place only once its hash matches, so a download cut short, or a file
# damaged since, never stands under a file's name. Run with the folder's cache lock held.
# shellcheck disable=SC2034,SC2154 # source_orig, source_dsc, source_got are the callers'; step_log is steps.sh's.

# source_records PACKAGE: "version directory file sha256", a line for each file of each version of the
# source package PACKAGE that apt's index lists (apt-cache honours APT_CONFIG, for a private index).
source_records() {
  apt-cache showsrc "$1" 2>/dev/null | awk -v pkg="$1" '
    function flush() { if (name == pkg) for (i = 1; i <= n; i++) print version, dir, files[i]; name = ""; n = 0 }
    /^Package:/ { flush(); name = $2 }
    /^Version:/ { version = $2 }
    /^Directory:/ { dir = $2 }
    /^Checksums-Sha256:/ { sums = 1; next }
    /^[A-Za-z0-9-]+:/ { sums = 0 }
    sums && NF == 3 { files[++n] = $3 " " $1 }
    END { flush() }'
}

# source_fetch DIR PACKAGE [UPSTREAM_VERSION] [orig]: the files of the newest version of Debian's source
# package PACKAGE (of that upstream version, when given) in DIR; with orig, its upstream tarball alone.
# Where the archive has lost a version's files, the next older listed version is tried. Sets source_orig
# (the tarball's name), source_dsc (the .dsc's, if fetched) and source_got ("name sha256", a line each).
# When apt lists no such package, its lists (those of APT_CONFIG, if set) are updated once and read again.
source_fetch() {
  local dir=$1 package=$2 upstream=${3:-} only=${4:-all}
  local records
  records=$(source_records "$package")
  if [ -z "$records" ]; then
    need_root "updating apt's package lists"
    step "updating apt's package lists" apt_get update
    records=$(source_records "$package")
  fi
  local versions=() v i j
  mapfile -t versions < <(awk -v want="${package}_$upstream" '
    index($3, want) == 1 && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ && !seen[$1]++ { print $1 }' <<<"$records")
  [ ${#versions[@]} -gt 0 ] ||
    step_fail "apt's index lists no source package $package${upstream:+ of upstream version $upstream}"
  # Newest first, in dpkg's order (an insertion sort: a package lists a version or two).
  for ((i = 1; i < ${#versions[@]}; i++)); do
    v=${versions[i]}
    for ((j = i - 1; j >= 0; j--)); do
      dpkg --compare-versions "${versions[j]}" lt "$v" || break
      versions[j + 1]=${versions[j]}
    done
    versions[j + 1]=$v
  done
  mkdir -p "$dir"
  # Downloads a killed run left behind.
  rm -rf "$dir"/download.*
  local version record wanted=() absent=() url name sha tmp began=no
  for version in "${versions[@]}"; do
    mapfile -t wanted < <(awk -v v="$version" -v only="$only" '
      $1 == v && (only != "orig" || $3 ~ /\.orig\.tar\.[a-z0-9]+$/) { print $2 "/" $3, $4 }' <<<"$records")
    absent=()
    for record in "${wanted[@]}"; do
      name=${record%% *}
      sha256_is "$dir/${name##*/}" "${record#* }" || absent+=("$record")
    done
    if [ ${#absent[@]} -gt 0 ]; then
      [ "$began" = yes ] || step_begin "downloading $package $version (Debian's source package)"
      began=yes
      source_mirror=${source_mirror:-$("$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh")}
      for record in "${absent[@]}"; do
        url=$source_mirror/${record%% *} name=${url##*/} sha=${record#* }
        rm -f -- "$dir/$name"
        tmp=$(mktemp -d "$dir/download.XXXXXX")
        # apt downloads as its own unprivileged user when it may write the folder.
        if id _apt >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then chown _apt "$tmp"; fi
        # apt-helper checks the hash as it downloads; the file that stayed is checked again. From a file:
        # mirror apt leaves a link to the mirror's file: the cache keeps a copy of its own.
        if /usr/lib/apt/apt-helper download-file "$url" "$tmp/$name" "SHA256:$sha" >>"$step_log" 2>&1 &&
          { [ ! -L "$tmp/$name" ] || { cp "$tmp/$name" "$tmp/copy" && mv -f "$tmp/copy" "$tmp/$name"; }; } &&
          sha256_is "$tmp/$name" "$sha"; then
          mv -f "$tmp/$name" "$dir/$name"
          rm -rf "$tmp"
        else
          echo "$name: not downloaded with the SHA-256 of apt's index" >>"$step_log"
          rm -rf "$tmp"
          continue 2
        fi
      done
    fi
    source_got=$(printf '%s\n' "${wanted[@]}" | sed 's|^[^ ]*/||')
    source_orig=$(awk '$1 ~ /\.orig\.tar\.[a-z0-9]+$/ { print $1; exit }' <<<"$source_got")
    source_dsc=$(awk '$1 ~ /\.dsc$/ { print $1; exit }' <<<"$source_got")
    [ "$began" = no ] || step_end
    return 0
  done
  [ "$began" = yes ] || step_begin "downloading $package"
  step_fail "no listed version of $package arrived with the SHA-256 of apt's index"
}
