# TLS for platform/net.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
target_link_libraries(platform PUBLIC PkgConfig::OPENSSL)
# Keyboard layouts for platform/ui.
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(platform PRIVATE PkgConfig::XKBCOMMON)
# Graphics and text: cairo, pango and gdk-pixbuf. platform is a static library, so the
# imported targets travel PUBLIC for final links; their headers stay in platform/ sources.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_link_libraries(platform PUBLIC PkgConfig::CAIRO PkgConfig::PANGOCAIRO PkgConfig::GDKPIXBUF)
# The GTK backend of platform/ui (headers only inside platform/ui/gtk/*.cpp).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(platform PUBLIC PkgConfig::GTK3)
# FFmpeg headers for platform/media; the libraries themselves are opened with
# dlopen at run time and never linked.
pkg_check_modules(FFMPEG REQUIRED libavformat libavcodec libavutil libswresample)
target_include_directories(platform PRIVATE ${FFMPEG_INCLUDE_DIRS})
target_link_libraries(platform PUBLIC ${CMAKE_DL_LIBS})
# The General MIDI instrument of platform/media (headers only in its .cpp).
# The library is opened with dlopen on the first synth and never linked: it
# brings 25 libraries of its own (105 loaded at start became 80), which every start would load.
# fluidsynth.h needs no include path of its own.
pkg_check_modules(FLUIDSYNTH REQUIRED fluidsynth)
# Audio devices for platform/audio (headers only in its .cpp).
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
target_link_libraries(platform PUBLIC PkgConfig::PORTAUDIO)
# ALSA itself, only to keep its complaints about absent cards off standard error.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
target_link_libraries(platform PUBLIC PkgConfig::ALSA)
# Device arrivals and removals for platform/system (headers only in its .cpp).
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
target_link_libraries(platform PUBLIC PkgConfig::LIBUDEV)
# The installed font families and their faces for platform/graphics.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(platform PUBLIC PkgConfig::FONTCONFIG)
# Disc drives for platform/system (headers only in its .cpp).
pkg_check_modules(LIBCDIO REQUIRED IMPORTED_TARGET libcdio)
target_link_libraries(platform PUBLIC PkgConfig::LIBCDIO)
# Text to speech for platform/speech (headers only in its .cpp).
pkg_check_modules(ESPEAKNG REQUIRED IMPORTED_TARGET espeak-ng)
target_link_libraries(platform PUBLIC PkgConfig::ESPEAKNG)
# OpenGL over EGL for platform/gl and the image library's texture stores:
# libepoxy resolves the EGL and GL entry points at run time.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
target_link_libraries(platform PUBLIC PkgConfig::EPOXY)
# Still-image codecs for platform/imageio (headers only in its .cpp files).
pkg_check_modules(IMAGECODECS REQUIRED IMPORTED_TARGET libpng libjpeg libtiff-4 libheif libraw_r libwebp)
find_library(GIF_LIBRARY gif REQUIRED)
target_link_libraries(platform PUBLIC PkgConfig::IMAGECODECS ${GIF_LIBRARY})
# Audio sectors read with error correction for platform/system (headers only in its .cpp).
pkg_check_modules(LIBCDIO_PARANOIA REQUIRED IMPORTED_TARGET libcdio_paranoia libcdio_cdda)
target_link_libraries(platform PUBLIC PkgConfig::LIBCDIO_PARANOIA)
# The mail exchanger look-up of platform/net (res_nquery, dn_expand).
target_link_libraries(platform PUBLIC resolv)
