#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Klangor need.
# Idempotent: when everything is present it only queries dpkg and exits.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  python3-numpy python3-mutagen id3v2 atomicparsley
  python3-aiosmtpd
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-dev libgtk-3-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev
  adwaita-icon-theme
  libssl-dev zlib1g-dev
  xvfb xauth fonts-dejavu-core fonts-liberation2 fontconfig locales tzdata
  libxkbcommon-dev
  xkb-data
  x11-xkb-utils
  libxtst6
  xdotool
  python3-pyftpdlib
  gdb
  stress-ng
  strace
  tesseract-ocr
  tesseract-ocr-eng
  libfftw3-dev
  libegl-dev libgl1-mesa-dri libepoxy-dev
  libogg0
  libopus0
  zlib1g
  opus-tools
  libvorbis0a
  libvorbisenc2
  libmp3lame0
  lame
  mpg123
  flac
  zip
  unzip
  sox
  libsox-fmt-all
  attr
  ffmpeg
  mkvtoolnix
  libavformat-dev
  libavcodec-dev
  libavutil-dev
  libswresample-dev
  libswscale6
  xdg-utils
  xclip
  libfluidsynth-dev
  timgm6mb-soundfont
  vorbis-tools
  musepack-tools
  speex
  libspeex-dev
  libogg-dev
  libopencore-amrnb-dev
  libxml2-utils
  portaudio19-dev
  libasound2-dev
  pulseaudio
  libasound2-plugins
  libudev-dev
  libcdio-dev
  libcdio-paranoia-dev
  libcdio-utils
  libespeak-ng-dev espeak-ng-data iso-codes
  libpocketsphinx-dev pocketsphinx-en-us pocketsphinx espeak-ng
  libpng-dev libjpeg62-turbo-dev libtiff-dev libheif-dev libgif-dev libraw-dev libwebp-dev
  webp imagemagick file gifsicle netpbm librsvg2-bin
  lsp-plugins-vst
  zynaddsubfx-vst
  dragonfly-reverb-vst
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locale tests need a comma-decimal locale for real.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  if [[ -f /etc/locale.gen ]] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    "${SUDO[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${SUDO[@]}" locale-gen >/dev/null
fi

# The start screen names its faces "Segoe UI", "Segoe UI Light" and "Segoe UI
# Semibold": fontconfig answers them with an installed sans family.
faces=/etc/fonts/conf.d/61-klangor-page-faces.conf
if [[ -d /etc/fonts/conf.d && ! -f "$faces" ]]; then
  echo "install-deps: adding the page faces' aliases"
  "${SUDO[@]}" tee "$faces" >/dev/null <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Segoe UI</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Segoe UI Light</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Segoe UI Semibold</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
CONF
fi
