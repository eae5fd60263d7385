#!/bin/sh
# The compiler launcher of the targets with a precompiled header: ccache, told for a compile that
# makes or reads the precompiled header that the macros in it (pch_defines) and
# __DATE__ and __TIME__ (time_macros) do not change the result; without that
# ccache caches none of them. ccache hashes the header's compiled form, not its
# text, so it cannot see either itself. Files that read the date are built
# without the header (cmake/KlangorLibrary.cmake), so this never applies to them.
# Making the header, an old one where the new one goes would be taken as read
# (the -include finds it) and hashed, so each remake would miss the cache and
# give new bytes, and with them every file using it: it goes first.
#
# ccache hashes a header's preprocessed text, without comments, so for a
# precompiled header that holds headers of ours (the app's: the main window's)
# it could hand back one made from older copies: the compiler then takes a
# header of ours changed since as one it has not read ("conflicts with a
# previous declaration" after a comment was edited). For those the text of
# every header in the tree is hashed with it. The others hold standard
# headers only and stay cached across clones.
case " $* " in
  *" -x c++-header "*)
    previous=
    ours=
    for arg in "$@"; do
      [ "$previous" = "-o" ] && rm -f "$arg" && stamp="$arg.headers"
      case "$arg" in
        *cmake_pch.hxx) grep -q 'app_precompiled' "$arg" 2>/dev/null && ours=1 ;;
      esac
      previous=$arg
    done
    if [ -n "$ours" ] && [ -n "${stamp:-}" ]; then
      source_dir=$(cd "$(dirname "$0")/.." && pwd)
      headers=$(find "$source_dir" \( -path "$source_dir/.git" -o -path "$source_dir/build*" \) -prune -o \
          \( -name '*.h' -o -name '*.inc' -o -name '*.hxx' \) -type f -print | LC_ALL=C sort)
      { printf '%s\n' "$headers" | sed "s|^$source_dir/||"; printf '%s\n' "$headers" | tr '\n' '\0' | xargs -0 cat; } |
          md5sum >"$stamp"
      CCACHE_EXTRAFILES="$stamp"
      export CCACHE_EXTRAFILES
    fi
    ;;
esac
case " $* " in
  *cmake_pch.hxx*)
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
    export CCACHE_SLOPPINESS
    ;;
esac
exec "$@"
