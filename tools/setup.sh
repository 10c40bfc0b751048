#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent: when everything is present it installs nothing and returns in seconds.
set -euo pipefail
case ${1:-} in
  -h|--help) echo "usage: tools/setup.sh"; sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac

PACKAGES=(
  # toolchain
  cmake ninja-build g++ lld pkg-config ccache git
  # fuzzing (the fuzz preset): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # engine core
  libsparsehash-dev zlib1g-dev
  # managed runtime
  mono-mcs mono-devel libmono-2.0-dev
  # graphics: GLES 1.1 on Mesa, headless EGL and a windowed SDL2 host
  libgles-dev libegl-dev libgles1 libegl1 libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth
  # the window's frames put through shared memory (X11 and its MIT-SHM client)
  libx11-dev libxext-dev
  # recorded windowed sessions: input driven into the window under Xvfb
  xdotool
  # the message boxes found among the top windows (xwininfo)
  x11-utils
  # a small window manager: the boxes clicked as a person clicks them under one (tools/box_sweep.py)
  evilwm
  # the message boxes of the windowed player (X core fonts: without them an
  # alert cannot be drawn and is answered unseen)
  xfonts-base
  # the player's peak memory over a long headless run (GNU time)
  time
  # a signal sent as the game enters a call of a save (tools/race_end_sweep.py's reset steps)
  strace
  # a hung player's threads' stacks, in the account of a sweep's case (tools/request_cut_sweep.py)
  gdb
  # images, fonts and compression
  libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core libminizip-dev liblzma-dev lzma-dev
  # content, command lines and the shader-text scanner and parser
  nlohmann-json3-dev libcli11-dev flex bison
  # physics, audio, networking and downloads
  libbullet-dev libopenal-dev libvorbis-dev libogg-dev libenet-dev libcurl4-openssl-dev
  # the sound devices' probe keeps ALSA's messages quiet (libasound)
  libasound2-dev
  # audio decoders: WAV/AIFF, MPEG, tracker modules
  libsndfile1-dev libmpg123-dev libopenmpt-dev
  # the audio tests encode their MPEG fixtures
  libmp3lame-dev
  # movies: FFmpeg's demuxers, decoders, scaler and resampler
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # in-app web pages: WebKitGTK (headless on a private Xvfb, listed above)
  libwebkit2gtk-4.1-dev
  # the download tests' self-signed TLS server
  libssl-dev
  # the game content's level writer and names check
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
