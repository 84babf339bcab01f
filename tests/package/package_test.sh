#!/usr/bin/env bash
# package_test.sh BUILD SOURCE VERSION APP_ID: makes the Debian package with CPack, checks its
# control fields and contents, unpacks it with dpkg -x, runs the installed programs from there
# (after moving the tree, so only run paths relative to the programs can work), validates the
# desktop entry, renders the manual pages and tries the bash completion.
set -euo pipefail
build=$1 source=$2 version=$3 app_id=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/cpack/framescope_"$version"_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: no single framescope_${version}_*.deb" >&2; exit 1; }
deb=${debs[0]}

# Control fields: the version from the build, dependencies found from the linked libraries.
[[ $(dpkg-deb -f "$deb" Package) == framescope ]] || fail "Package field"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version field is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libc6 libstdc++6 libqt6widgets6 libqt6core6 libavformat libavcodec libavutil libcairo2 \
               libpango-1.0-0 libpangocairo-1.0-0; do
  [[ ", $depends" == *", $runtime"* ]] || fail "Depends lacks $runtime: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in usr/bin/framescope usr/bin/framescope-cli \
            usr/lib/framescope/Sonaris.qvl usr/lib/framescope/libqv_tessaly.so usr/lib/framescope/libcv_meliora.so \
            usr/lib/framescope/libqv_demux_mp2.so usr/lib/framescope/libcv_demux_mp2.so \
            usr/lib/framescope/libqv_demux_wav.so \
            usr/share/man/man1/framescope.1.gz usr/share/man/man1/framescope-cli.1.gz \
            "usr/share/applications/$app_id.desktop" "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
            "usr/share/icons/hicolor/48x48/apps/$app_id.png" usr/share/bash-completion/completions/framescope-cli \
            usr/share/doc/framescope/copyright; do
  grep -qx "\./$path" <<<"$contents" || fail "package lacks /$path"
done

# The installed programs, moved away from where they were unpacked.
dpkg -x "$deb" "$work/unpacked"
mv "$work/unpacked" "$work/moved"
root=$work/moved
unset FRAMESCOPE_BIN_DIR
[[ $("$root/usr/bin/framescope-cli" --version) == "framescope-cli $version" ]] || fail "framescope-cli --version"
[[ $("$root/usr/bin/framescope" --version) == "framescope $version" ]] || fail "framescope --version"
if ! "$root/usr/bin/framescope-cli" validate "$source/samples/sample.aac" --quiet >"$work/validate.log" 2>&1; then
  cat "$work/validate.log" >&2
  fail "installed framescope-cli validate"
fi
"$root/usr/bin/framescope-cli" scan "$source/samples/sample.aac" >/dev/null || fail "installed framescope-cli scan"

entry_report=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) && [[ -z $entry_report ]] ||
  fail "desktop entry: $entry_report"
grep -qx 'MimeType=audio/aac;audio/x-aac;' "$root/usr/share/applications/$app_id.desktop" || fail "MIME types"
file "$root/usr/share/icons/hicolor/48x48/apps/$app_id.png" | grep -q '48 x 48' || fail "48x48 icon"

# Manual pages: rendered without a warning, every command of the program described.
for page in framescope framescope-cli; do
  warnings=$(MANWIDTH=80 man --warnings=w -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page warns: $warnings"
done
manual=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/framescope-cli.1.gz" 2>/dev/null)
commands=$("$root/usr/bin/framescope-cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p')
[[ -n $commands ]] || fail "framescope-cli --help lists no command"
for command in $commands; do
  grep -q "framescope-cli $command" <<<"$manual" || fail "manual page lacks the command $command"
done

# Bash completion: commands, then an option's listed values.
completion() {
  # shellcheck disable=SC1091
  source "$root/usr/share/bash-completion/completions/framescope-cli"
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _framescope_cli
  echo "${COMPREPLY[*]}"
}
[[ $(completion framescope-cli dec) == decode ]] || fail "completion of a command"
[[ $(completion framescope-cli decode --format "") == "s16 s24 f32 u8 s8" ]] || fail "completion of --format"
[[ $(completion framescope-cli validate --q) == --quiet ]] || fail "completion of an option"

[[ $failures -eq 0 ]] || exit 1
echo "package $(basename "$deb") checked"
