#!/usr/bin/env bash
# Runs the MP3 decode-ahead protocol test and the decoder's tests (the real
# layer III decoder on its thread) under ThreadSanitizer: the mp3 sources,
# core/threads and the tests are compiled with -fsanitize=thread and linked
# against the libraries of build/ (run scripts/build.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."
INC="-Itests -I. $(pkg-config --cflags glib-2.0)"
FLAGS="-O1 -g -fsanitize=thread -std=c++20 -pthread -DGTEST_HAS_PTHREAD=1"
SRCS="audio/io/mp3/mp3_file_source.cpp audio/io/mp3/mpeg_stream_scan.cpp audio/io/mp3/mp3_file_reader.cpp audio/io/mp3/mpeg_frame_header.cpp audio/io/mp3/mp3_layer3.cpp audio/io/mp3/mp3_layer3_decoder.cpp audio/io/mp3/mp3_huffman_trees.cpp core/threads/thread.cpp core/threads/signal_object.cpp core/threads/task_context.cpp tests/audio/io/mp3/mp3_decode_ahead_test.cpp tests/audio/io/mp3/mp3_decoder_test.cpp tests/audio/io/mp3/mp3_fixtures_helper.cpp tests/audio/io/reference_tools_helper.cpp tests/test_main.cpp"
mkdir -p build-tsan
objs=""
pids=()
for s in $SRCS; do
  o=build-tsan/$(echo "$s" | tr / _).o
  g++ $FLAGS $INC -c "$s" -o "$o" &
  pids+=($!)
  objs="$objs $o"
  while [ "$(jobs -r | wc -l)" -ge 3 ]; do sleep 0.5; done
done
for p in "${pids[@]}"; do wait "$p"; done
g++ -fsanitize=thread -pthread -o build-tsan/decode_ahead_tsan $objs build/libaudio.a build/libcore.a build/libplatform.a /usr/lib/x86_64-linux-gnu/libgtest.a /usr/lib/x86_64-linux-gnu/libgmock.a $(pkg-config --libs glib-2.0 gio-2.0 gtk+-3.0 xkbcommon openssl zlib fluidsynth) -ldl
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" build-tsan/decode_ahead_tsan --gtest_filter="DecodeAhead.*:Mp3Decoder.RandomSeeks*:Mp3Decoder.Threaded*" --gtest_repeat="${1:-1}"
