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
case " $* " in
  *" -x c++-header "*)
    previous=
    for arg in "$@"; do
      [ "$previous" = "-o" ] && rm -f "$arg"
      previous=$arg
    done
    ;;
esac
case " $* " in
  *cmake_pch.hxx*)
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
    export CCACHE_SLOPPINESS
    ;;
esac
exec "$@"
