#!/bin/sh
# The compiler launcher of the test programs: ccache, told for a compile that
# makes or reads the precompiled header that the macros in it (pch_defines) and
# __DATE__ and __TIME__ (time_macros) do not change the result; without that
# ccache caches none of them. ccache hashes the header's compiled form, not its
# text, so it cannot see either itself. Files that read the date are built
# without the header (cmake/KlangorLibrary.cmake), so this never applies to them.
case " $* " in
  *cmake_pch.hxx*)
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
    export CCACHE_SLOPPINESS
    ;;
esac
exec "$@"
