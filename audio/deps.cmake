# FFTW serves only as a reference for our own FFT: the tests and the benchmark
# link it, the audio library never does (see the top CMakeLists.txt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 IMPORTED_TARGET GLOBAL fftw3f fftw3)

# Only the 8-wide transform is built for AVX2 and FMA; LFFT picks it at run
# time, so the program still runs on processors without them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/audio/stream/fft_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")

# The MP3 synthesis kernels eight floats wide: AVX without FMA, so that every
# lane rounds as the scalar path does; picked at run time.
set_source_files_properties(${CMAKE_SOURCE_DIR}/audio/io/mp3/mp3_layer3_avx.cpp PROPERTIES COMPILE_OPTIONS "-mavx;-O3")
